/*
 * Feeds point sets to triangulatePolygonFace and checks the network against results computed
 * separately in integers. sweepCases supplies random and hand-made sets, and twiceHullArea gives
 * the area the visible triangles must cover; sets with zero area are skipped in the first test.
 * One light-weight object serves a whole test, so emptyAll has to run before each further set. The
 * second test covers inputs that are refused with a status.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "support/VelkTinDelaunayCheck.h"
#include "support/VelkTinFixtures.h"
#include "tin/VelkSurfaceTinLightWeightImp.h"

namespace {

// Twice the area of the convex hull, by Andrew's monotone chain in integers.
long long twiceHullArea(std::vector<std::pair<long long, long long>> p)
{
    std::sort(p.begin(), p.end());
    p.erase(std::unique(p.begin(), p.end()), p.end());
    const auto cross = [](auto o, auto a, auto b) {
        return (a.first - o.first) * (b.second - o.second) - (a.second - o.second) * (b.first - o.first);
    };
    // Either chain may hold nearly all the points when they are collinear, hence room for twice
    // their number.
    std::vector<std::pair<long long, long long>> hull(2 * p.size());
    std::size_t k = 0;
    // The lower chain, from left to right: a new point removes earlier ones that do not make a
    // left turn, collinear ones included.
    for (std::size_t i = 0; i < p.size(); ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], p[i]) <= 0) --k;
        hull[k++] = p[i];
    }
    // The way back starts at the last but one point, as the last is already on the hull, and t
    // keeps it from removing points of the finished lower chain.
    for (std::size_t i = p.size() - 1, t = k + 1; i-- > 0;) {
        while (k >= t && cross(hull[k - 2], hull[k - 1], p[i]) <= 0) --k;
        hull[k++] = p[i];
    }
    long long twice = 0;
    // The hull ends with its first point again, so the sum needs no wrap-around. For (0,0), (4,0),
    // (2,3) it is 0 + 12 + 0 = 12.
    for (std::size_t i = 0; i + 1 < k; ++i)
        twice += hull[i].first * hull[i + 1].second - hull[i + 1].first * hull[i].second;
    return twice;
}

struct SweepCase {
    const char* name;
    std::vector<std::pair<long long, long long>> points;
};

std::vector<SweepCase> sweepCases()
{
    std::vector<SweepCase> cases;
    std::mt19937 rng(5);
    for (int n : {3, 4, 5, 7, 12, 40}) {
        // Only 41 values per axis, so that repeated and aligned points are likely among the larger
        // sets.
        std::uniform_int_distribution<int> u(-20, 20);
        for (int rep = 0; rep < 20; ++rep) {
            SweepCase c{"random", {}};
            for (int k = 0; k < n; ++k) c.points.emplace_back(u(rng), u(rng));
            cases.push_back(c);
        }
    }
    SweepCase lattice{"lattice", {}};
    // The corners of each unit cell lie on one circle, so either diagonal is a valid Delaunay
    // choice.
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 4; ++j) lattice.points.emplace_back(i, j);
    cases.push_back(lattice);
    // A vertical run first (all the same x), then the rest.
    cases.push_back({"collinear start", {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {2, 1}, {3, 5}, {4, -1}}});
    cases.push_back({"ring", {{3, 0}, {2, 2}, {0, 3}, {-2, 2}, {-3, 0}, {-2, -2}, {0, -3}, {2, -2}}});
    cases.push_back({"repeated positions", {{0, 0}, {4, 0}, {0, 0}, {2, 3}, {4, 0}, {2, 3}, {1, 1}}});
    return cases;
}

} // namespace

TEST(VelkSurfaceTinLightWeightImp, TriangulatesPointSetsAsDelaunayNetworksOverTheirHull)
{
    VelkSurfaceTinLightWeightImp lightWeight;
    VelkSurfaceTinImp& tin = lightWeight.tin();
    for (const SweepCase& c : sweepCases()) {
        if (twiceHullArea(c.points) == 0) continue;
        SCOPED_TRACE(c.name);
        KoArray<KoGePoint3d> input;
        for (const auto& [x, y] : c.points) input.append(KoGePoint3d(double(x), double(y), double(x + y)));
        lightWeight.emptyAll(false, true);
        ASSERT_EQ(lightWeight.triangulatePolygonFace(input), VelkSurfaceStatus::kOk);
        EXPECT_EQ(checkTinTopology(tin), "");
        EXPECT_EQ(findNonDelaunayEdges(tin, 0, true), "");
        EXPECT_TRUE(tin.validate(nullptr));
        // The visible triangles cover the hull exactly; every position is kept once.
        long long twiceArea = 0;
        for (std::uint32_t tri = 0; tri < tin.records().triangleCount(); ++tri) {
            if (!tin.isInNetwork(tri) || tin.getDeletedFlag(tri)) continue;
            EXPECT_FALSE(tin.triangleHasRangePoint(tri));
            KoGePoint3d p[3];
            tin.getPoints(tri, p);
            // With small integer coordinates the products are exact in double, so the rounding
            // only changes the type.
            twiceArea += std::llround((p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[1].y - p[0].y) * (p[2].x - p[0].x));
        }
        EXPECT_EQ(twiceArea, twiceHullArea(c.points));
        std::vector<std::pair<long long, long long>> distinct = c.points;
        std::sort(distinct.begin(), distinct.end());
        distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
        EXPECT_EQ(tin.getNumberOfPoints(14, nullptr, nullptr, nullptr), distinct.size());
    }
}

TEST(VelkSurfaceTinLightWeightImp, RefusesTooFewOrCollinearPoints)
{
    VelkSurfaceTinLightWeightImp lightWeight;
    KoArray<KoGePoint3d> two;
    two.append(KoGePoint3d(0, 0, 0));
    two.append(KoGePoint3d(1, 0, 0));
    EXPECT_EQ(lightWeight.triangulatePolygonFace(two), VelkSurfaceStatus::kInsufficientData);
    KoArray<KoGePoint3d> line;
    for (int k = 0; k < 5; ++k) line.append(KoGePoint3d(k, 2.0 * k, 0));
    lightWeight.emptyAll(false, true);
    EXPECT_EQ(lightWeight.triangulatePolygonFace(line), VelkSurfaceStatus::kNoTriangles);
    KoArray<KoGePoint3d> repeated;
    // The points differ in z alone, so in plan there is a single position.
    for (int k = 0; k < 3; ++k) repeated.append(KoGePoint3d(1, 1, k));
    lightWeight.emptyAll(false, true);
    EXPECT_EQ(lightWeight.triangulatePolygonFace(repeated), VelkSurfaceStatus::kNoTriangles);
}
