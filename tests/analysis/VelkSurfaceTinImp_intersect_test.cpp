/*
 * Compares the TIN's ray queries with an exhaustive test of its visible triangles. Terrain TINs
 * are built from seeded points, random rays are cast, and the hits are compared as parameters
 * along the ray, so direction vectors need no unit length. Further tests pin down the special
 * rays: vertical, zero length, missing and grazing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "platform/math/VelkGeUtils.h"
#include "support/VelkTinBuiltFixtures.h"

namespace {

double terrainHeight(double x, double y)
{
    return 20.0 + 8.0 * std::sin(x / 9.0) * std::cos(y / 13.0);
}

std::unique_ptr<VelkSurfaceTinImp> makeTerrainTin(int count, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(0.0, 100.0);
    std::vector<KoGePoint3d> pts;
    for (double s = 0.0; s < 100.0; s += 5.0)
        for (const auto& [x, y] : {std::pair{s, 0.0}, {100.0, s}, {100.0 - s, 100.0}, {0.0, 100.0 - s}})
            pts.emplace_back(x, y, terrainHeight(x, y));
    for (int k = 0; k < count; ++k) {
        const double x = u(gen), y = u(gen);
        pts.emplace_back(x, y, terrainHeight(x, y));
    }
    return buildDelaunayTin(pts);
}

// Parameters t >= 0 of every hit of the ray on every visible triangle, sorted, with hits on a
// shared edge or vertex counted once.
std::vector<double> bruteForceHits(VelkSurfaceTinImp& tin, const KoGePoint3d& o, const KoGeVector3d& d)
{
    std::vector<double> ts;
    for (std::uint32_t tri = 0; tri < tin.records().triangleCount(); ++tri) {
        if (!tin.isInNetwork(tri) || tin.getDeletedFlag(tri)) continue;
        KoGePoint3d p[3], hit;
        tin.getPoints(tri, p);
        if (VelkGeUtils::intersectRayWithTriangle(p[0], p[1], p[2], o, d, &hit))
            ts.push_back((hit - o).length() / d.length());
    }
    std::sort(ts.begin(), ts.end());
    // unique compares neighbours, so it needs the sort, which also makes b - a non-negative. A ray
    // through a shared edge might give 2.0, 2.00000001 and 3.5, which become 2.0 and 3.5.
    ts.erase(std::unique(ts.begin(), ts.end(), [](double a, double b) { return b - a < 1e-7; }), ts.end());
    return ts;
}

TEST(TinRay, CrossingsAgreeWithEveryTriangleTested)
{
    auto tin = makeTerrainTin(400, 21);
    std::mt19937 gen(5);
    std::uniform_real_distribution<double> u(0.0, 100.0), angle(0.0, 6.283185307179586), dip(-0.4, 0.05);
    int withHits = 0;
    for (int k = 0; k < 200; ++k) {
        // Origins lie between z = 22 and 32 while the terrain height spans 12 to 28, so rays may
        // start on either side of the surface.
        const KoGePoint3d o(u(gen), u(gen), 22.0 + u(gen) / 10.0);
        const double a = angle(gen);
        const KoGeVector3d d(std::cos(a), std::sin(a), dip(gen));
        const std::vector<double> want = bruteForceHits(*tin, o, d);
        std::vector<KoGePoint3d> hits;
        // A limit of 0 asks for all hits; the limit of 1 below must give the nearest one.
        const auto st = tin->findRayIntersections(o, d, hits, 0);
        ASSERT_EQ(st, want.empty() ? VelkSurfaceStatus::kNoOverlap : VelkSurfaceStatus::kOk) << "ray " << k;
        ASSERT_EQ(hits.size(), want.size()) << "ray " << k;
        for (std::size_t h = 0; h < hits.size(); ++h)
            EXPECT_NEAR((hits[h] - o).length() / d.length(), want[h], 1e-6) << "ray " << k << " hit " << h;
        withHits += !want.empty();

        std::vector<KoGePoint3d> first;
        if (!want.empty()) {
            ASSERT_EQ(tin->findRayIntersections(o, d, first, 1), VelkSurfaceStatus::kOk);
            ASSERT_EQ(first.size(), 1u);
            EXPECT_NEAR((first[0] - o).length() / d.length(), want[0], 1e-6);
            // Which crossing this search returns is left open: the point is checked only against
            // the surface height at its own x and y.
            KoGePoint3d any;
            ASSERT_EQ(tin->findIntersectionWithSurfaceBruteForce(o, d, any), VelkSurfaceStatus::kOk);
            double z = 0.0;
            ASSERT_EQ(tin->findElevationAtXY(any.x, any.y, &z, false), VelkSurfaceStatus::kOk);
            EXPECT_NEAR(any.z, z, 1e-7);
        }
    }
    // Without enough hits the loop could pass by agreeing on misses alone.
    EXPECT_GT(withHits, 50);
}

TEST(TinRay, VerticalZeroAndMissingRays)
{
    auto tin = makeTerrainTin(100, 4);
    std::vector<KoGePoint3d> hits;
    // The origin is far below the surface, yet the downward ray must find it too: a vertical ray
    // counts as a whole line.
    for (const double dz : {-1.0, 1.0}) {
        hits.clear();
        ASSERT_EQ(tin->findRayIntersections(KoGePoint3d(40, 60, -500), KoGeVector3d(0, 0, dz), hits, 0),
                  VelkSurfaceStatus::kOk);
        ASSERT_EQ(hits.size(), 1u);
        // A facet is flat between its corners while terrainHeight curves, hence the wide
        // tolerance.
        EXPECT_NEAR(hits[0].z, terrainHeight(40, 60), 0.5);
    }
    EXPECT_EQ(tin->findRayIntersections(KoGePoint3d(40, 60, 0), KoGeVector3d(0, 0, 0), hits, 0),
              VelkSurfaceStatus::kFailed);
    hits.clear();
    EXPECT_EQ(tin->findRayIntersections(KoGePoint3d(40, 60, 100), KoGeVector3d(1, 0.3, 0.1), hits, 0),
              VelkSurfaceStatus::kNoOverlap);
    EXPECT_TRUE(hits.empty());
    KoGePoint3d hit(1, 2, 3);
    EXPECT_EQ(tin->findIntersectionWithSurfaceBruteForce(KoGePoint3d(40, 60, 100), KoGeVector3d(1, 0, 0), hit),
              VelkSurfaceStatus::kNoOverlap);
    // The point starts with a sum of 6, so 0 shows that a miss resets it.
    EXPECT_EQ(hit.x + hit.y + hit.z, 0.0);
}

TEST(TinRay, GrazingAFlatRunReportsItsEnds)
{
    // A flat TIN at z = 5 and a horizontal ray at the same height: every sample touches, and the
    // run is reported by its first and last sample only.
    std::vector<KoGePoint3d> pts;
    std::mt19937 gen(2);
    std::uniform_real_distribution<double> u(1.0, 99.0);
    for (double s = 0.0; s < 100.0; s += 5.0)
        for (const auto& [x, y] : {std::pair{s, 0.0}, {100.0, s}, {100.0 - s, 100.0}, {0.0, 100.0 - s}})
            pts.emplace_back(x, y, 5.0);
    for (int k = 0; k < 100; ++k) pts.emplace_back(u(gen), u(gen), 5.0);
    auto tin = buildDelaunayTin(pts);
    std::vector<KoGePoint3d> hits;
    ASSERT_EQ(tin->findRayIntersections(KoGePoint3d(10, 10.3, 5), KoGeVector3d(1, 0.5, 0), hits, 0),
              VelkSurfaceStatus::kOk);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_NEAR(hits[0].x, 10.0, 1e-9);
    // The ray gains half a unit in y per unit in x and leaves the square at x = 100, y = 10.3 + 45
    // = 55.3, so the last sample must lie near that side.
    EXPECT_GT(hits[1].x, 90.0);
}

} // namespace
