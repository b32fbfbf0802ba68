/*
 * Checks a TIN's elevation lookup, area and slope queries against values worked out independently.
 * The tests build a TIN from random points on a known surface, find the triangle under a position
 * by brute force, and compare the TIN's answer with a plain barycentric interpolation over that
 * triangle. Hiding triangles through their deleted flag then shows how lookups and totals treat
 * them. The generators have fixed seeds, so a failure can be repeated.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "platform/math/VelkGeUtils.h"
#include "support/VelkTinBuiltFixtures.h"
#include "support/VelkTinFixtures.h"

namespace {

// Random points over [0, 100]^2 on a smooth analytic surface, plus points every 5 units along the
// square's sides, so that the data hull is the square and no hull edge is long enough for the
// range points to cut into it.
std::vector<KoGePoint3d> terrainPoints(int count, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(0.0, 100.0);
    auto height = [](double x, double y) { return 50.0 + 10.0 * std::sin(x / 17.0) * std::cos(y / 23.0); };
    std::vector<KoGePoint3d> pts;
    // Each pass adds one point to each side and s stops at 95, so the 80 border points hold each
    // corner once: (100, 0) comes from the second line at s = 0, not from the first.
    for (double s = 0.0; s < 100.0; s += 5.0) {
        pts.emplace_back(s, 0.0, height(s, 0.0));
        pts.emplace_back(100.0, s, height(100.0, s));
        pts.emplace_back(100.0 - s, 100.0, height(100.0 - s, 100.0));
        pts.emplace_back(0.0, 100.0 - s, height(0.0, 100.0 - s));
    }
    for (int k = 0; k < count; ++k) {
        const double x = u(gen), y = u(gen);
        pts.emplace_back(x, y, height(x, y));
    }
    return pts;
}

// Weights the corner elevations by the signed areas opposite them. area is twice the signed area
// and its sign cancels in the quotients, so either winding works, but a triangle without area
// would divide by zero. For corners (0, 0), (10, 0), (0, 10) and position (2, 3) area is 100 and
// the weights are 0.5, 0.2 and 0.3.
double barycentricElevation(VelkSurfaceTinImp& tin, std::uint32_t tri, double x, double y)
{
    KoGePoint3d p[3];
    tin.getPoints(tri, p);
    const double area = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[1].y - p[0].y) * (p[2].x - p[0].x);
    const double w0 = ((p[1].x - x) * (p[2].y - y) - (p[1].y - y) * (p[2].x - x)) / area;
    const double w1 = ((p[2].x - x) * (p[0].y - y) - (p[2].y - y) * (p[0].x - x)) / area;
    return w0 * p[0].z + w1 * p[1].z + (1.0 - w0 - w1) * p[2].z;
}

TEST(TinElevation, VerticesGiveTheirElevationAndInteriorPositionsInterpolate)
{
    const auto pts = terrainPoints(300, 7);
    auto tin = buildDelaunayTin(pts);
    ASSERT_EQ(checkTinTopology(*tin), "");
    for (const KoGePoint3d& p : pts) {
        // Heights stay within 40 to 60, so -1 cannot pass for an answer if the call reports
        // success without writing z.
        double z = -1.0;
        ASSERT_EQ(tin->findElevationAtXY(p.x, p.y, &z, false), VelkSurfaceStatus::kOk) << p.x << " " << p.y;
        EXPECT_NEAR(z, p.z, 1e-9);
    }
    std::mt19937 gen(11);
    std::uniform_real_distribution<double> u(0.0, 100.0);
    for (int k = 0; k < 2000; ++k) {
        const double x = u(gen), y = u(gen);
        const std::uint32_t tri = findVisibleTriangleBruteForce(*tin, x, y);
        ASSERT_NE(tri, kNoIndex);
        double z = 0.0;
        ASSERT_EQ(tin->findElevationAtXY(x, y, &z, false), VelkSurfaceStatus::kOk);
        EXPECT_NEAR(z, barycentricElevation(*tin, tri, x, y), 1e-9);
    }
}

TEST(TinElevation, PositionsOffTheDataOrOffTheRange)
{
    auto tin = buildDelaunayTin(terrainPoints(50, 3));
    struct Case {
        const char* name;
        double x, y;
        VelkSurfaceStatus::Status want;
    };
    const Case kCases[] = {
        {"inside the range, left of the data", -5.0, 50.0, VelkSurfaceStatus::kTriangleNotVisible},
        {"inside the range, above the data", 50.0, 105.0, VelkSurfaceStatus::kTriangleNotVisible},
        {"outside the range", 5000.0, 50.0, VelkSurfaceStatus::kOutsideSurface},
        {"on the data's border", 0.0, 50.0, VelkSurfaceStatus::kOk},
    };
    for (const Case& c : kCases) {
        double z = 12345.0;
        const auto st = tin->findElevationAtXY(c.x, c.y, &z, false);
        EXPECT_EQ(st, c.want) << c.name;
        if (st != VelkSurfaceStatus::kOk) {
            EXPECT_EQ(z, 12345.0) << c.name << ": z written on failure";
        }
    }
    // The first case's position succeeds once the last argument admits hidden triangles, and the
    // elevation pointer may be null.
    EXPECT_EQ(tin->findElevationAtXY(-5.0, 50.0, nullptr, true), VelkSurfaceStatus::kOk);
}

TEST(TinElevation, HiddenTriangleInsideTheData)
{
    auto tin = buildDelaunayTin(terrainPoints(100, 5));
    const std::uint32_t tri = findVisibleTriangleBruteForce(*tin, 50.0, 50.0);
    ASSERT_NE(tri, kNoIndex);
    tin->setDeletedFlag(tri, true);
    // The centroid lies strictly inside the triangle, so no visible neighbour can answer for it
    // through a shared edge.
    const KoGePoint3d c = [&] {
        KoGePoint3d p[3];
        tin->getPoints(tri, p);
        return KoGePoint3d((p[0].x + p[1].x + p[2].x) / 3, (p[0].y + p[1].y + p[2].y) / 3, 0);
    }();
    double z = 0.0;
    EXPECT_EQ(tin->findElevationAtXY(c.x, c.y, &z, false), VelkSurfaceStatus::kTriangleNotVisible);
    ASSERT_EQ(tin->findElevationAtXY(c.x, c.y, &z, true), VelkSurfaceStatus::kOk);
    EXPECT_NEAR(z, barycentricElevation(*tin, tri, c.x, c.y), 1e-9);

    // The midpoint of an edge shared with a visible neighbour and a vertex of the hidden triangle
    // still have an elevation.
    KoGePoint3d p[3];
    tin->getPoints(tri, p);
    for (const KoGePoint3d& q : {KoGePoint3d((p[0].x + p[1].x) / 2, (p[0].y + p[1].y) / 2, 0), p[2]}) {
        EXPECT_EQ(tin->findElevationAtXY(q.x, q.y, &z, false), VelkSurfaceStatus::kOk) << q.x << " " << q.y;
        // The hidden triangle's own plane can serve as reference, since on a shared edge or vertex
        // both triangles have the same height.
        EXPECT_NEAR(z, barycentricElevation(*tin, tri, q.x, q.y), 1e-9);
    }
}

TEST(TinArea, PlaneGivesAnalyticAreasAndSlope)
{
    // z = 0.3 x + 0.4 y: slope 0.5 everywhere, surface area = plan area * sqrt(1.25).
    auto pts = terrainPoints(200, 9);
    // Only z changes, so the plan still fills the 100 x 100 square and the expected surface area
    // is about 11180.34.
    for (KoGePoint3d& p : pts) p.z = 0.3 * p.x + 0.4 * p.y;
    auto tin = buildDelaunayTin(pts);
    double a = 0, b = 0, c = 0, d = 0;
    tin->getArea(&a, &b, &c, &d);
    EXPECT_NEAR(a, 10000.0, 1e-7);
    EXPECT_NEAR(b, 10000.0 * std::sqrt(1.25), 1e-7);
    EXPECT_EQ(a, c);
    EXPECT_EQ(b, d);
    double lo = -1, hi = -1;
    tin->getSlopeRange(&lo, &hi);
    EXPECT_NEAR(lo, 0.5, 1e-9);
    EXPECT_NEAR(hi, 0.5, 1e-9);
}

TEST(TinArea, OnlyHiddenTrianglesGiveZeros)
{
    auto tin = makeRangeSquareTin();
    tin->setDeletedFlag(0, true);
    tin->setDeletedFlag(1, true);
    // All six outputs start at 1, so one left unwritten would push the sum off zero.
    double a = 1, b = 1, c = 1, d = 1, lo = 1, hi = 1;
    tin->getArea(&a, &b, &c, &d);
    tin->getSlopeRange(&lo, &hi);
    EXPECT_EQ(a + b + c + d + lo + hi, 0.0);
}

} // namespace
