/*
 * Checks the elevation a triangle gives at a plan position, once the triangle is known. Triangles
 * are picked by brute force, so an error in the regular search cannot blur the result. The value
 * is compared with an independent barycentric formula, with a known plane, and with the mean that
 * stands in when the triangle has no plan area.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "support/VelkTinBuiltFixtures.h"
#include "tin/VelkSurfaceTinImp.h"

namespace {

// z at (x, y) by barycentric weights of the triangle's plan corners, in long double.
long double barycentricElevation(const KoGePoint3d p[3], double x, double y)
{
    // All three numerators and the area change sign together, so the corners may run either way
    // round, but a zero area is not allowed. For (0, 0), (4, 0), (0, 4) and the position (1, 2)
    // the area term is 16 and the weights are 0.25, 0.25 and 0.5.
    const long double x0 = p[0].x, y0 = p[0].y, x1 = p[1].x, y1 = p[1].y, x2 = p[2].x, y2 = p[2].y;
    const long double area = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
    const long double w1 = ((x - x0) * (y2 - y0) - (x2 - x0) * (y - y0)) / area;
    const long double w2 = ((x1 - x0) * (y - y0) - (x - x0) * (y1 - y0)) / area;
    return (1 - w1 - w2) * p[0].z + w1 * p[1].z + w2 * p[2].z;
}

TEST(VelkSurfaceTinImpPlaneElevation, MatchesBarycentricInterpolationInsideEveryTriangleHit)
{
    auto tin = buildDelaunayTin(squareTerrainPoints(300, 8));
    std::mt19937 rng(13);
    std::uniform_real_distribution<double> u(0.0, 100.0);
    for (int k = 0; k < 500; ++k) {
        const double x = u(rng), y = u(rng);
        const std::uint32_t tri = findVisibleTriangleBruteForce(*tin, x, y);
        // The data reaches the corners of the square, so every position drawn must hit a triangle.
        ASSERT_NE(tri, kNoIndex) << x << ", " << y;
        KoGePoint3d p[3];
        tin->getPoints(tri, p);
        const double want = static_cast<double>(barycentricElevation(p, x, y));
        EXPECT_NEAR(tin->findElevationAtXYInTriangle(x, y, tri), want, 1e-9) << "at " << x << ", " << y;
    }
}

TEST(VelkSurfaceTinImpPlaneElevation, ReproducesAPlaneAnywhere)
{
    const auto plane = [](double x, double y) { return 3.0 * x - 2.0 * y + 7.0; };
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> u(0.0, 1000.0);
    std::vector<KoGePoint3d> points;
    for (int k = 0; k < 200; ++k) {
        const double x = u(rng), y = u(rng);
        points.emplace_back(x, y, plane(x, y));
    }
    auto tin = buildDelaunayTin(points);
    for (int k = 0; k < 300; ++k) {
        const double x = u(rng), y = u(rng);
        const std::uint32_t tri = findVisibleTriangleBruteForce(*tin, x, y);
        if (tri == kNoIndex) continue; // beyond the data hull
        EXPECT_NEAR(tin->findElevationAtXYInTriangle(x, y, tri), plane(x, y), 1e-9) << "at " << x << ", " << y;
    }
}

TEST(VelkSurfaceTinImpPlaneElevation, AVerticalFaceGivesTheMeanOfItsStoredVertices)
{
    VelkSurfaceTinImp tin;
    const std::uint32_t first = tin.addPoint(VelkSurfacePoint::kAddedPoint, 3);
    tin.setCoordinates(first, 0, 0, 1);
    tin.setCoordinates(first + 1, 1, 1, 5);
    // The three corners lie on one line in plan, so no plane z(x, y) passes through them. The
    // expected value is (1 + 5 + 9) / 3 = 5; interpolating along the line would give 3 at (0.5,
    // 0.5).
    tin.setCoordinates(first + 2, 2, 2, 9);
    const std::uint32_t tri = tin.addTriangle(1);
    tin.setPoints(tri, first, first + 1, first + 2);
    EXPECT_NEAR(tin.findElevationAtXYInTriangle(0.5, 0.5, tri), 5.0, 1e-12);
    // The mean comes from the records, not from the corners handed in.
    EXPECT_NEAR(tin.findElevationAtXYOnPlane(0.5, 0.5, tri, {0, 0, 100}, {1, 1, 200}, {2, 2, 300}), 5.0, 1e-12);
}

} // namespace
