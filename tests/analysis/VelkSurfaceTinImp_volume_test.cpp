/*
 * Checks the volumes between a TIN and a horizontal datum, whole or inside a boundary polygon, and
 * the test for a polygon that encloses the surface. Planes, a pyramid and a paraboloid have
 * volumes known by formula; irregular terrain is compared with a sum of prisms over the visible
 * triangles. Results travel as Volumes, and expectNear scales its tolerance to the size of the
 * quantities. Further cases cover hidden triangles, a derived view with its own corner points, and
 * boundaries that are empty, enclosing or invalid.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include "support/VelkGeometryOracles.h"
#include "support/VelkTinBuiltFixtures.h"
#include "support/VelkTinFixtures.h"

namespace {

// net is above minus below, so it is negative when more volume lies under the datum than over it.
// planArea stays 0 for whole volumes, because volume() does not report it.
struct Volumes {
    double net = 0.0, below = 0.0, above = 0.0, planArea = 0.0;
};

Volumes wholeVolumes(VelkSurfaceTinImp& tin, double datum)
{
    Volumes v;
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and so needs a
    // void function.
    EXPECT_TRUE(tin.volume(v.net, v.below, v.above, datum));
    return v;
}

// The brute force: every visible triangle against the boundary (or whole when it is empty).
Volumes bruteForceVolumes(VelkSurfaceTinImp& tin, const KoArray<KoGePoint3d>& boundary, double datum)
{
    Volumes v;
    for (std::uint32_t tri = 0; tri < tin.records().triangleCount(); ++tri) {
        if (!tin.isInNetwork(tri) || tin.getDeletedFlag(tri)) continue;
        KoGePoint3d p[3];
        tin.getPoints(tri, p);
        const velktest::PrismVolumes one = boundary.length() == 0
                                               ? velktest::prismVolumes(p[0], p[1], p[2], datum)
                                               : velktest::clippedPrismVolumes(p[0], p[1], p[2], boundary, datum);
        v.above += one.above;
        v.below += one.below;
        v.planArea += one.planArea;
    }
    v.net = v.above - v.below;
    return v;
}

// scale sets the absolute error allowed: 2e6 permits 0.002. planArea is not compared here, so
// bounded tests check it themselves.
void expectNear(const Volumes& got, const Volumes& want, double scale)
{
    EXPECT_NEAR(got.net, want.net, 1e-9 * scale);
    EXPECT_NEAR(got.below, want.below, 1e-9 * scale);
    EXPECT_NEAR(got.above, want.above, 1e-9 * scale);
}

// A 26 x 26 lattice over [0, 100]^2, the inner posts moved at random by up to a unit, so that the
// surface covers exactly the square with triangles of all shapes.
std::vector<KoGePoint3d> jitteredSquareLattice(unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> jitter(-1.0, 1.0);
    std::vector<KoGePoint3d> pts;
    for (int i = 0; i <= 25; ++i)
        for (int j = 0; j <= 25; ++j) {
            // Border posts stay put to keep the hull a square. Inner posts are 4 apart and move by
            // at most 1 on each axis, so neighbours keep at least 2 between them and cannot swap
            // or coincide.
            const bool inner = i > 0 && i < 25 && j > 0 && j < 25;
            pts.emplace_back(4.0 * i + (inner ? jitter(rng) : 0.0), 4.0 * j + (inner ? jitter(rng) : 0.0), 0.0);
        }
    return pts;
}

TEST(TinVolume, PlaneGivesTheIntegralOfItsHeightAndTheCornerWedge)
{
    // z = 100 + x + y over [0, 100]^2: mean height 200. Over the datum 250 only the corner beyond
    // x + y = 150 rises: a wedge with legs 50 and slope 1, volume 50^3 / 6.
    for (const double offset : {0.0, 1e6}) {
        auto pts = jitteredSquareLattice(3);
        // The height uses the coordinates before the shift, since the right side is built in full
        // before the assignment. The expected volumes thus stay the same a million units away,
        // where lost digits would show.
        for (KoGePoint3d& p : pts) p = {p.x + offset, p.y + 4 * offset, 100.0 + p.x + p.y};
        auto tin = buildDelaunayTin(pts);
        const double wedge = 50.0 * 50.0 * 50.0 / 6.0;
        expectNear(wholeVolumes(*tin, 0.0), {2e6, 0.0, 2e6}, 2e6);
        // Net is (200 - 250) * 10000 = -5e5 and the wedge is 20833.33, so below is 520833.33.
        expectNear(wholeVolumes(*tin, 250.0), {-5e5, 5e5 + wedge, wedge}, 2e6);
        expectNear(wholeVolumes(*tin, 400.0), {-2e6, 2e6, 0.0}, 2e6);
    }
}

TEST(TinVolume, SquarePyramidAndTheEighthAboveHalfItsHeight)
{
    // Base 10 x 10 at z 0, apex 6 over its centre: 10 * 10 * 6 / 3 = 200.
    auto tin = buildDelaunayTin({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {5, 5, 6}});
    expectNear(wholeVolumes(*tin, 0.0), {200.0, 0.0, 200.0}, 200.0);
    // The tip above z = 3 is the pyramid at half size, an eighth of 200 = 25. Net is 200 - 3 * 100
    // = -100, so below is 125.
    expectNear(wholeVolumes(*tin, 3.0), {200.0 - 300.0, 25.0 + 100.0, 25.0}, 200.0);
}

TEST(TinVolume, SampledParaboloidWhateverTheDiagonals)
{
    // x^2 + y^2 sampled every h over [0, W] x [0, H]: the linear pieces over-estimate each cell by
    // the trapezoid rule's error whichever diagonal splits it.
    const double h = 0.5, W = 6.0, H = 4.0;
    // With these sizes the x part is 4 * (72 + 0.25) = 289 and the y part 6 * (21.333 + 0.167) =
    // 129, 418 in all.
    const double want = H * (W * W * W / 3 + W * h * h / 6) + W * (H * H * H / 3 + H * h * h / 6);
    std::vector<KoGePoint3d> pts;
    for (double x = 0; x <= W; x += h)
        for (double y = 0; y <= H; y += h) pts.emplace_back(x, y, x * x + y * y);
    for (int order = 0; order < 2; ++order) {
        // The corners of a square cell lie on one circle, so either diagonal is Delaunay and the
        // insertion order may decide it.
        if (order == 1) std::shuffle(pts.begin(), pts.end(), std::mt19937(4));
        auto tin = buildDelaunayTin(pts);
        expectNear(wholeVolumes(*tin, 0.0), {want, 0.0, want}, want);
    }
}

TEST(TinVolume, TerrainMatchesTheBruteForceAndAboveMinusBelowIsNet)
{
    auto tin = buildDelaunayTin(squareTerrainPoints(400, 8));
    for (const double datum : {40.0, 50.0, 61.0}) {
        SCOPED_TRACE(datum);
        const Volumes got = wholeVolumes(*tin, datum);
        expectNear(got, bruteForceVolumes(*tin, {}, datum), 1e5);
        EXPECT_NEAR(got.above - got.below, got.net, 1e-12 * 1e5);
    }
    // Only the visible triangle around the hidden hole counts.
    VelkHoleTin hole = makeHoleTin();
    expectNear(wholeVolumes(*hole.tin, 0.5), bruteForceVolumes(*hole.tin, {}, 0.5), 1e3);
}

// A view derived from the TIN that shows every corner one unit higher, as a level-of-detail view
// shows its own points through the triangle slots.
class RaisedView : public VelkSurfaceTinImp {
public:
    explicit RaisedView(const VelkSurfaceTinImp& tin) : VelkSurfaceTinImp(tin) {}
    // Overriding this one method is enough only if the volume code reads corners through the
    // virtual call.
    void getPoints(std::uint32_t tri, KoGePoint3d points[3]) override
    {
        VelkSurfaceTinImp::getPoints(tri, points);
        for (int k = 0; k < 3; ++k) points[k].z += 1.0;
    }
};

TEST(TinVolume, DerivedViewsAnswerThroughTheirOwnTriangleSlots)
{
    auto tin = buildDelaunayTin(squareTerrainPoints(200, 5));
    RaisedView view(*tin);
    // Surface and datum both rise by 1, so the prisms are the same. Corners read past the override
    // would shift net by one unit times the plan area.
    expectNear(wholeVolumes(view, 51.0), wholeVolumes(*tin, 50.0), 1e5);
}

TEST(TinVolume, BoundedVolumesMatchTheBruteForce)
{
    auto tin = buildDelaunayTin(squareTerrainPoints(400, 12));
    std::mt19937 rng(6);
    KoArray<KoGePoint3d> convex;
    for (int k = 0; k < 7; ++k) convex.append({50 + 40 * std::cos(0.9 * k), 50 + 30 * std::sin(0.9 * k), 0});
    struct BoundaryCase {
        const char* name;
        KoArray<KoGePoint3d> boundary;
    };
    const BoundaryCase cases[] = {
        {"convex heptagon", convex},
        {"star", velktest::makeStarPolygon(rng, 30, {50, 50, 0}, 45)},
        {"star reaching past the surface", velktest::makeStarPolygon(rng, 60, {85, 40, 0}, 40)},
        {"closed wavy ring of 200 vertices",
         [&] {
             KoArray<KoGePoint3d> ring;
             for (int k = 0; k <= 200; ++k) {
                 // k % 200 makes the last vertex an exact copy of the first, where an angle of 2
                 // pi would differ by rounding. The boundary has 201 entries and r runs from 22 to
                 // 38.
                 const double angle = 2 * std::numbers::pi * (k % 200) / 200, r = 30 + 8 * std::sin(5 * angle);
                 ring.append({40 + r * std::cos(angle), 60 + r * std::sin(angle), 0});
             }
             return ring;
         }()},
    };
    for (const BoundaryCase& c : cases) {
        SCOPED_TRACE(c.name);
        Volumes got;
        ASSERT_TRUE(tin->boundedVolume(c.boundary, got.net, got.below, got.above, got.planArea, 50.0));
        const Volumes want = bruteForceVolumes(*tin, c.boundary, 50.0);
        expectNear(got, want, 1e5);
        EXPECT_NEAR(got.planArea, want.planArea, 1e-9 * 1e4);
        EXPECT_NEAR(got.above - got.below, got.net, 1e-12 * 1e5);
    }
}

TEST(TinVolume, EnclosingEmptyAndInvalidBoundaries)
{
    auto tin = buildDelaunayTin(squareTerrainPoints(300, 2));
    const Volumes whole = wholeVolumes(*tin, 52.0);
    double planArea = 0.0;
    tin->getArea(&planArea, nullptr, nullptr, nullptr);

    const KoArray<KoGePoint3d> enclosing =
        velktest::makePolygon({{-10, -10, 0}, {110, -10, 0}, {110, 110, 0}, {-10, 110, 0}});
    for (const auto& boundary : {enclosing, KoArray<KoGePoint3d>()}) {
        Volumes got;
        ASSERT_TRUE(tin->boundedVolume(boundary, got.net, got.below, got.above, got.planArea, 52.0));
        // Equality is exact: a boundary that cuts nothing must give the same sums as the unbounded
        // calls, and an empty one means no boundary.
        EXPECT_EQ(got.net, whole.net);
        EXPECT_EQ(got.below, whole.below);
        EXPECT_EQ(got.above, whole.above);
        EXPECT_EQ(got.planArea, planArea);
    }

    const KoArray<KoGePoint3d> invalid[] = {
        velktest::makePolygon({{10, 10, 0}, {20, 20, 0}}),
        velktest::makePolygon({{10, 10, 0}, {20, 20, 0}, {20, 10, 0}, {10, 20, 0}}), // a bow tie
        velktest::makePolygon({{10, 10, 0}, {20, 10, 0}, {20, INFINITY, 0}}),
    };
    for (const auto& boundary : invalid) {
        // Refused boundaries must leave the outputs alone: -1 - 2 - 3 - 4 = -10.
        Volumes got{-1.0, -2.0, -3.0, -4.0};
        EXPECT_FALSE(tin->boundedVolume(boundary, got.net, got.below, got.above, got.planArea, 52.0));
        EXPECT_EQ(got.net + got.below + got.above + got.planArea, -10.0);
    }
}

TEST(TinVolume, ABoundaryEnclosesTheSurfaceWhenItCrossesOnlyHiddenTrianglesAndHoldsEveryOuterBorder)
{
    // Data over [0, 100]^2 with range points 100 beyond; a second visible island at the far corner.
    auto tin = buildDelaunayTin(squareTerrainPoints(300, 2));
    struct Case {
        const char* name;
        KoArray<KoGePoint3d> boundary;
        bool hideCorner; // hide the triangles beyond x + y = 120 but keep an island there visible
        bool want;
    } cases[] = {
        {"around the range", velktest::makePolygon({{-500, -500, 0}, {500, -500, 0}, {500, 500, 0}, {-500, 500, 0}}),
         false, true},
        {"around the data, clockwise",
         velktest::makePolygon({{-10, -10, 0}, {-10, 110, 0}, {110, 110, 0}, {110, -10, 0}}), false, true},
        {"across the data", velktest::makePolygon({{-10, -10, 0}, {50, -10, 0}, {50, 110, 0}, {-10, 110, 0}}), false,
         false},
        {"around the data and the hidden corner",
         velktest::makePolygon({{-10, -10, 0}, {110, -10, 0}, {110, 110, 0}, {-10, 110, 0}}), true, true},
        {"around the data but not the island",
         velktest::makePolygon({{-10, -10, 0}, {110, -10, 0}, {110, 30, 0}, {30, 110, 0}, {-10, 110, 0}}), true,
         false},
        {"a bow tie", velktest::makePolygon({{-10, -10, 0}, {110, 110, 0}, {110, -10, 0}, {-10, 110, 0}}), false,
         false},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy per case keeps flags set for one case out of the next.
        auto copy = std::make_unique<VelkSurfaceTinImp>(*tin);
        if (c.hideCorner)
            for (std::uint32_t tri = 0; tri < copy->records().triangleCount(); ++tri) {
                if (!copy->isInNetwork(tri)) continue;
                const KoGePoint3d m = copy->getCentroid(tri);
                const bool island = std::hypot(m.x - 95.0, m.y - 95.0) < 4.0;
                // The island around (95, 95) has x + y near 190. In the fifth case the edge from
                // (110, 30) to (30, 110) runs along x + y = 140, through the hidden strip, so the
                // answer is false because of the island beyond it, not because of a visible
                // triangle being crossed.
                if (m.x + m.y > 120.0 && !island) copy->setDeletedFlag(tri, true);
            }
        EXPECT_EQ(copy->polygonEnclosesSurface(c.boundary), c.want);
    }
}

} // namespace
