/*
 * Checks where rays meet the grid surface, partly by comparing the grid's own search with an
 * independent one. bruteForceHits tests a ray against the visible triangles one by one, and
 * compareHits matches its list with the grid's in order, on grids from roughGrid with random
 * elevations, methods and gaps. Other tests use surfaces simple enough to solve by hand: a tilted
 * plane, a ridge, a slope with hidden cells and a flat terrace. The last one checks the rule by
 * which two reports from neighbouring cells count as one place.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "grid/VelkSurfaceGridImp.h"
#include "support/VelkGridFixtures.h"

namespace {

using velktest::makeFilledGrid;
using Status = VelkSurfaceStatus::Status;

// The hits of a ray with every visible cell triangle, by brute force in long double: the ray's
// parameter on each triangle's plane, kept when the plan point lies in the closed triangle; hits on
// shared edges come once. Ordered along the ray.
std::vector<KoGePoint3d> bruteForceHits(VelkSurfaceGridImp& grid, const KoGePoint3d& o, const KoGeVector3d& d)
{
    struct Hit {
        long double t;
        KoGePoint3d p;
    };
    // The callback gets its state through one void*, so the lambda captures nothing and finds the
    // ray and the result list here. The members are unpacked by position, so their order must stay
    // hits, o, d.
    struct Search {
        std::vector<Hit> hits;
        KoGePoint3d o;
        KoGeVector3d d;
    } search{{}, o, d};
    grid.walkCellTriangles(
        true,
        [](const VelkSurfaceGridCellTriangles& cell, void* user) {
            auto& [hits, o, d] = *static_cast<Search*>(user);
            for (int k = 0; k < cell.count; ++k) {
                const KoGePoint3d &a = cell.a(k), &b = cell.b(k), &c = cell.c(k);
                const long double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
                const long double vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
                const long double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
                const long double denominator = nx * d.x + ny * d.y + nz * d.z;
                if (denominator == 0) continue;
                const long double t = (nx * (a.x - o.x) + ny * (a.y - o.y) + nz * (a.z - o.z)) / denominator;
                // Only crossings at or ahead of the origin count here, whereas the grid takes a
                // vertical ray as a whole line, so such rays are tested separately.
                if (t < 0) continue;
                const long double px = o.x + t * d.x, py = o.y + t * d.y;
                // Signed plan distance of the point from the line p to q, positive on its left, so
                // the test below needs the corners counterclockwise in plan. Dividing by the
                // side's length makes -1e-9 a distance, the same for short and long sides.
                const auto side = [&](const KoGePoint3d& p, const KoGePoint3d& q) {
                    const long double ex = q.x - p.x, ey = q.y - p.y;
                    return (ex * (py - p.y) - ey * (px - p.x)) / std::sqrt(ex * ex + ey * ey);
                };
                if (side(a, b) < -1e-9 || side(b, c) < -1e-9 || side(c, a) < -1e-9) continue;
                hits.push_back({t, {double(px), double(py), double(o.z + t * d.z)}});
            }
            return true;
        },
        &search);
    std::vector<Hit>& hits = search.hits;
    std::sort(hits.begin(), hits.end(), [](const Hit& p, const Hit& q) { return p.t < q.t; });
    std::vector<KoGePoint3d> out;
    // Two triangles sharing an edge both report a crossing on it. Sorting puts such twins next to
    // each other, so comparing with the last kept point is enough.
    for (const Hit& h : hits)
        if (out.empty() || std::hypot(h.p.x - out.back().x, h.p.y - out.back().y) > 1e-7) out.push_back(h.p);
    return out;
}

// A rough grid on a rotated lattice far from the origin: random elevations and methods, a few
// hidden cells.
std::unique_ptr<VelkSurfaceGridImp> roughGrid(unsigned seed, const VelkSurfaceGridGeometry& g)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> z(0.0, 10.0);
    auto grid = makeFilledGrid(g, -5, 2, 12, 10, [&](int, int) { return z(gen); });
    for (int i = -5; i < 7; ++i)
        for (int j = 2; j < 12; ++j) {
            velktest::setCellMethod(*grid, i, j, static_cast<int>(gen() % 3));
            if (gen() % 12 == 0) velktest::setCellVisible(*grid, i, j, false);
        }
    return grid;
}

// Turns lattice coordinates into a world position: scale by the spacings, rotate, shift to the
// origin. With spacings 1.5 and 2 and no rotation, (2, 3) lies 3 and 6 from the origin. z passes
// through unchanged.
KoGePoint3d latticePoint(const VelkSurfaceGridImp& grid, double fi, double fj, double z)
{
    const VelkSurfaceGridGeometry& g = grid.geometry();
    const double c = std::cos(g.orientation), s = std::sin(g.orientation);
    return {g.originX + fi * g.xSpacing * c - fj * g.ySpacing * s,
            g.originY + fi * g.xSpacing * s + fj * g.ySpacing * c, z};
}

// Returns text rather than a bool so that a failed expectation shows the first difference. The
// sizes are compared first, which keeps the indexing below in range.
std::string compareHits(const std::vector<KoGePoint3d>& got, const std::vector<KoGePoint3d>& want, double tol)
{
    if (got.size() != want.size())
        return "counts " + std::to_string(got.size()) + " and " + std::to_string(want.size());
    for (std::size_t k = 0; k < got.size(); ++k)
        if (std::fabs(got[k].x - want[k].x) > tol || std::fabs(got[k].y - want[k].y) > tol ||
            std::fabs(got[k].z - want[k].z) > tol)
            return "hit " + std::to_string(k) + " differs";
    return "";
}

TEST(GridRays, EveryCrossingOfARoughGridIsABruteForceHit)
{
    for (unsigned seed = 1; seed <= 4; ++seed) {
        auto grid = roughGrid(seed, {1000000.5, -2000000.25, 1.5, 2.0, 0.4 * seed});
        std::mt19937 gen(seed + 100);
        // Lattice indices run from -5 to 7 and 2 to 12, so origins start up to two cells outside;
        // heights reach 5 above and below the elevations of 0 to 10.
        std::uniform_real_distribution<double> fi(-7.0, 9.0), fj(0.0, 14.0), height(-5.0, 15.0), unit(-1.0, 1.0);
        int crossings = 0;
        for (int n = 0; n < 300; ++n) {
            // C++ leaves the order of argument evaluation open, so ray n may differ between
            // compilers; both searches still get the same ray.
            const KoGePoint3d o = latticePoint(*grid, fi(gen), fj(gen), height(gen));
            const KoGeVector3d d(unit(gen), unit(gen), 0.3 * unit(gen));
            std::vector<KoGePoint3d> hits;
            const Status status = grid->findIntersectionsWithSurface(o, d, hits, 0);
            const std::vector<KoGePoint3d> want = bruteForceHits(*grid, o, d);
            SCOPED_TRACE("seed " + std::to_string(seed) + " ray " + std::to_string(n));
            EXPECT_EQ(status, want.empty() ? VelkSurfaceStatus::kNoOverlap : VelkSurfaceStatus::kOk);
            EXPECT_EQ(compareHits(hits, want, 1e-6), "");
            crossings += static_cast<int>(want.size());
            // The first hit alone.
            KoGePoint3d first(-1, -1, -1);
            EXPECT_EQ(grid->findIntersectionWithSurface(o, d, first), status);
            // On a miss first must keep its (-1, -1, -1), so that value is also what the
            // comparison expects.
            const std::vector<KoGePoint3d> firstWanted =
                want.empty() ? std::vector{KoGePoint3d(-1, -1, -1)} : std::vector{want.front()};
            EXPECT_EQ(compareHits({first}, firstWanted, 1e-6), "");
        }
        EXPECT_GT(crossings, 100); // the rays do cross the surface, many of them more than once
    }
}

TEST(GridRays, RaysStartingOnGridLinesAndNodesFindTheCrossingsBeside)
{
    // Every ray starts on a node or a cell side, where the cell chosen for the start may lie on the
    // other side of the line than the ray runs; a quarter of them run along a grid line, some beside a
    // hidden cell, where the crossings lie on the sides of the visible cells.
    auto grid = roughGrid(9, {500000.5, 4000000.5, 1.0, 1.0, 0.0});
    std::mt19937 gen(19);
    std::uniform_int_distribution<int> ci(-4, 6), cj(3, 11);
    int crossings = 0;
    for (int n = 0; n < 400; ++n) {
        const double fi = ci(gen) + (n % 3 == 1 ? 0.5 : 0.0), fj = cj(gen) + (n % 3 == 2 ? 0.5 : 0.0);
        // Sixteen steps make a full turn; steps 0, 4, 8 and 12 follow the grid lines, up to
        // rounding.
        const double angle = (n % 16) * 0.39269908169872414;
        // With unit spacing and no rotation these starts are exact in double, for instance
        // 500000.5 + 2.5 = 500003, so they lie truly on the line. Height 12 is above the highest
        // elevation, 10.
        const KoGePoint3d o = latticePoint(*grid, fi, fj, 12.0);
        const KoGeVector3d d(std::cos(angle), std::sin(angle), -0.9);
        std::vector<KoGePoint3d> hits;
        grid->findIntersectionsWithSurface(o, d, hits, 0);
        const std::vector<KoGePoint3d> want = bruteForceHits(*grid, o, d);
        EXPECT_EQ(compareHits(hits, want, 1e-6), "") << "ray " << n << " from " << fi << ", " << fj;
        crossings += static_cast<int>(want.size());
    }
    EXPECT_GT(crossings, 200);
}

TEST(GridRays, APlaneIsHitWhereTheRayMeetsItsAnalyticPlane)
{
    const double gx = 0.25, gy = -0.6;
    std::mt19937 gen(4);
    std::uniform_real_distribution<double> unit(-1.0, 1.0), inside(1.0, 19.0);
    for (int method = 0; method < 3; ++method)
        for (const double theta : {0.0, 1.3, 4.0}) {
            const VelkSurfaceGridGeometry g{600000.5, 3000000.5, 2.0, 1.5, theta};
            const VelkSurfaceGridImp probe(g);
            auto grid = makeFilledGrid(g, 0, 0, 20, 20, [&](int i, int j) {
                double x, y;
                probe.nodePosition(i, j, x, y);
                return 50.0 + gx * (x - g.originX) + gy * (y - g.originY);
            });
            for (int i = 0; i < 20; ++i)
                for (int j = 0; j < 20; ++j) velktest::setCellMethod(*grid, i, j, method);
            for (int n = 0; n < 100; ++n) {
                // Aim at a point of the plane inside the grid from a random origin on the line.
                const KoGePoint3d target = latticePoint(*grid, inside(gen), inside(gen), 0);
                const double targetZ = 50.0 + gx * (target.x - g.originX) + gy * (target.y - g.originY);
                const KoGeVector3d d(unit(gen), unit(gen), unit(gen));
                const double back = 0.5 + std::fabs(unit(gen)) * 3;
                // Stepping back from the target along d puts the crossing at parameter back,
                // between 0.5 and 3.5, so it is ahead of the origin even when that lies off the
                // grid. A plane is crossed once, so the first hit must be the target.
                const KoGePoint3d o(target.x - back * d.x, target.y - back * d.y, targetZ - back * d.z);
                KoGePoint3d hit;
                ASSERT_EQ(grid->findIntersectionWithSurface(o, d, hit), VelkSurfaceStatus::kOk) << n;
                EXPECT_NEAR(hit.x, target.x, 1e-9 * std::fabs(target.x)) << n;
                EXPECT_NEAR(hit.y, target.y, 1e-9 * std::fabs(target.y)) << n;
                EXPECT_NEAR(hit.z, targetZ, 1e-9 * std::fabs(targetZ)) << n;
            }
        }
}

TEST(GridRays, VerticalRaysDegenerateInputsAndTheCountLimit)
{
    auto grid = makeFilledGrid({0, 0, 1, 1, 0}, 0, 0, 4, 4, [](int i, int j) { return i + j; });
    std::vector<KoGePoint3d> hits;
    // A vertical ray is taken as a whole line: from z -500 going down it still finds the surface
    // at 1.5 + 2.25 = 3.75. A length of 1e-30 is still a direction, unlike the null vector below,
    // which fails.
    for (const double dz : {-1.0, 1.0, 1e-30}) {
        hits.clear();
        EXPECT_EQ(grid->findIntersectionsWithSurface({1.5, 2.25, -500}, {0, 0, dz}, hits, 0), VelkSurfaceStatus::kOk);
        ASSERT_EQ(hits.size(), 1u);
        EXPECT_EQ(hits[0], KoGePoint3d(1.5, 2.25, 3.75));
    }
    KoGePoint3d hit(7, 7, 7);
    EXPECT_EQ(grid->findIntersectionWithSurface({1, 1, 5}, {0, 0, 0}, hit), VelkSurfaceStatus::kFailed);
    // Off the grid both a vertical ray and one running away report no overlap, and the hit passed
    // in stays as it was.
    EXPECT_EQ(grid->findIntersectionWithSurface({9, 9, 5}, {0, 0, -1}, hit), VelkSurfaceStatus::kNoOverlap);
    EXPECT_EQ(grid->findIntersectionWithSurface({9, 9, 5}, {1, 1, -1}, hit), VelkSurfaceStatus::kNoOverlap);
    EXPECT_EQ(hit, KoGePoint3d(7, 7, 7));
    VelkSurfaceGridImp empty;
    EXPECT_EQ(empty.findIntersectionWithSurface({0, 0, 5}, {1, 0, -1}, hit), VelkSurfaceStatus::kNoTriangles);
    // A ray across a ridge crosses twice; the count limit keeps the first, counting what the list held.
    auto ridge = makeFilledGrid({0, 0, 1, 1, 0}, 0, 0, 8, 2, [](int i, int) { return 4.0 - std::abs(i - 4); });
    hits.clear();
    // The ridge peaks at 4 over i = 4, so at height 2.5 the ray enters it at 4 - 1.5 = 2.5 and
    // leaves at 4 + 1.5 = 5.5.
    ASSERT_EQ(ridge->findIntersectionsWithSurface({0.5, 1.2, 2.5}, {1, 0, 0}, hits, 0), VelkSurfaceStatus::kOk);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_NEAR(hits[0].x, 2.5, 1e-12);
    EXPECT_NEAR(hits[1].x, 5.5, 1e-12);
    hits.clear();
    ASSERT_EQ(ridge->findIntersectionsWithSurface({0.5, 1.2, 2.5}, {1, 0, 0}, hits, 1), VelkSurfaceStatus::kOk);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_NEAR(hits[0].x, 2.5, 1e-12);
    hits.assign(1, KoGePoint3d(-9, -9, -9));
    // The limit is the list's total length: with one entry already held, 2 leaves room for one
    // crossing, added after the old entry.
    ridge->findIntersectionsWithSurface({0.5, 1.2, 2.5}, {1, 0, 0}, hits, 2);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0], KoGePoint3d(-9, -9, -9));
}

TEST(GridRays, HiddenCellsGiveNothingAndGrazingReportsARunsEnds)
{
    // A slope rising along i with the cells of column 3 hidden: the ray passes the surface inside
    // the gap, so neither side reports a crossing.
    auto grid = makeFilledGrid({0, 0, 1, 1, 0}, 0, 0, 7, 2, [](int i, int) { return double(i); });
    for (int j = 0; j < 2; ++j) velktest::setCellVisible(*grid, 3, j, false);
    std::vector<KoGePoint3d> hits;
    EXPECT_EQ(grid->findIntersectionsWithSurface({0.5, 1.3, 3.5}, {1, 0, 0}, hits, 0), VelkSurfaceStatus::kNoOverlap);
    EXPECT_TRUE(hits.empty());
    // A flat terrace at z 2 over i in [1, 4]: a horizontal ray at its height touches it from its first
    // to its last sample.
    auto terrace = makeFilledGrid({0, 0, 1, 1, 0}, 0, 0, 6, 2, [](int i, int) {
        return i < 1 ? 0.0 : i <= 4 ? 2.0 : 3.0;
    });
    hits.clear();
    // The ray lies in the terrace's plane from i = 1 to 4. Just the ends of that run are reported,
    // not the cell borders at 2 and 3 in between.
    ASSERT_EQ(terrace->findIntersectionsWithSurface({0.25, 1.3, 2.0}, {1, 0, 0}, hits, 0), VelkSurfaceStatus::kOk);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_NEAR(hits[0].x, 1.0, 1e-12);
    EXPECT_NEAR(hits[1].x, 4.0, 1e-12);
}

TEST(GridRays, TwoWalkReportsAreOnePlaceWhenTheirCodesNameOneSideOrNode)
{
    auto grid = makeFilledGrid({0, 0, 1, 1, 0}, 0, 0, 4, 4, [](int, int) { return 0.0; });
    const auto cell = [&](int i, int j) {
        VelkSurfaceGridCell c;
        grid->cellAtIJ(c, i, j);
        return c;
    };
    // These side codes start at the left, unlike the edges of VelkSurfaceGridTriangleLoc, where 0
    // is the bottom. Corners run 0 to 3 counterclockwise from the lower left, and 4 stands for
    // none in both.
    constexpr int kLeft = 0, kBottom = 1, kRight = 2, kTop = 3, kNone = 4;
    struct Case {
        const char* name;
        int i1, j1, edge1, corner1, i2, j2, edge2, corner2;
        bool same;
    };
    // Sides match when they are the same piece of one grid line, corners when they are the same
    // node: corner 1 of (1, 1) and corner 3 of (2, 0) are both node (2, 1). The bottom of (1, 1)
    // and the top of (2, 0) share the line j = 1 but cover different columns.
    const Case cases[] = {
        {"the top of the lower cell is the bottom of the upper", 1, 1, kTop, kNone, 1, 2, kBottom, kNone, true},
        {"the left of the lower cell is not the right of the upper", 1, 1, kLeft, kNone, 1, 2, kRight, kNone, false},
        {"the right side is the left of the right neighbour", 1, 1, kRight, kNone, 2, 1, kLeft, kNone, true},
        {"the bottom is not the top of the cell below's neighbour", 1, 1, kBottom, kNone, 2, 0, kTop, kNone, false},
        {"corner 2 is corner 0 up right", 1, 1, kNone, 2, 2, 2, kNone, 0, true},
        {"corner 1 is corner 3 down right", 1, 1, kNone, 1, 2, 0, kNone, 3, true},
        {"corner 1 is not corner 2 of the right neighbour", 1, 1, kNone, 1, 2, 1, kNone, 2, false},
        {"two cells apart", 1, 1, kRight, kNone, 3, 1, kLeft, kNone, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The positions play no part on sides and nodes.
        EXPECT_EQ(grid->sameRayWalkLocation(cell(c.i1, c.j1), c.edge1, c.corner1, 0.5, 0.5, cell(c.i2, c.j2), c.edge2,
                                            c.corner2, 3.5, 3.5),
                  c.same);
    }
    // Without a side or corner code the positions decide: 0.00005 apart is one place, 0.0002 apart
    // is two, so the tolerance on these unit cells lies between.
    EXPECT_TRUE(grid->sameRayWalkLocation(cell(1, 1), kNone, kNone, 1.5, 1.5, cell(1, 1), kNone, kNone, 1.50005, 1.5));
    EXPECT_FALSE(grid->sameRayWalkLocation(cell(1, 1), kNone, kNone, 1.5, 1.5, cell(1, 1), kNone, kNone, 1.5002, 1.5));
}

} // namespace
