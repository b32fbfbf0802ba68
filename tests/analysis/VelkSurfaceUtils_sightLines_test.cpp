/*
 * Checks the sight-line queries of VelkSurfaceUtils in two ways. Random lines over TINs and a
 * grid, all from fixed seeds, are compared with a brute force that tests each line against a full
 * list of the surface's triangles, and a table of small surfaces with exact profiles pins the
 * rules for touching, vertical lines, holes, several surfaces and failures. The random tests read
 * the triangle list once, after the surface is finished, then for each line work out the expected
 * point first and query the surface second. They also count blocked lines, clear lines or gaps, so
 * that a run in which nothing interesting happened fails.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "VelkSurfaceGrid.h"
#include "VelkSurfaceUtils.h"
#include "platform/geometry/KoGeLineSeg3d.h"
#include "support/VelkFakeSurface.h"
#include "support/VelkSightLineOracle.h"
#include "support/VelkTinBuiltFixtures.h"
#include "tin/VelkSurfaceTinTriangleLoc.h"

namespace {

using Gaps = std::list<std::pair<KoGePoint3d, KoGePoint3d>>;
constexpr double kTouch = 1e-5; // a tenth of the default point-on-point tolerance

// Random points over [0, 100]^2 at z(x, y), with one every 5 units along the sides so that the
// data hull is the square.
std::vector<KoGePoint3d> squarePoints(int count, unsigned seed, const std::function<double(double, double)>& z)
{
    // The same seed gives the same terrain on each run, so a line number in a failure message can
    // be reproduced.
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(0.0, 100.0);
    std::vector<KoGePoint3d> pts;
    // s stops at 95 and each side starts at its own corner, so the 80 side points hold each corner
    // once and no duplicates.
    for (double s = 0.0; s < 100.0; s += 5.0)
        for (const auto& [x, y] : {std::pair{s, 0.0}, {100.0, s}, {100.0 - s, 100.0}, {0.0, 100.0 - s}})
            pts.emplace_back(x, y, z(x, y));
    for (int k = 0; k < count; ++k) {
        // Separate declarators are evaluated in order, so x is always drawn before y. Draws
        // written as function arguments could happen in either order and change the terrain
        // between compilers.
        const double x = u(gen), y = u(gen);
        pts.emplace_back(x, y, z(x, y));
    }
    return pts;
}

// The crest runs along x + 0.3 y = 60, from (60, 0) to (30, 100), and is 30 high over ground at 5.
// At (67, 0) across is 1, so the height is 5 + 25 / e, about 14.2.
double ridgeHeight(double x, double y)
{
    const double across = (x + 0.3 * y - 60.0) / 7.0;
    return 5.0 + 25.0 * std::exp(-across * across);
}

// Heights stay between 40 and 60, with several humps and hollows for a line to pass over or run
// into.
double waveHeight(double x, double y)
{
    return 50.0 + 10.0 * std::sin(x / 17.0) * std::cos(y / 23.0);
}

// A random point inside the square on the visible ground, raised by 0.2 to 12.
KoGePoint3d randomPointAbove(VelkSurface& surface, std::mt19937& gen)
{
    std::uniform_real_distribution<double> u(2.0, 98.0), lift(0.2, 12.0);
    // Draws again until the surface has an elevation at the point, which skips hidden ground. The
    // loop has no limit, so the surface must have visible ground inside the box from 2 to 98.
    for (;;) {
        const double x = u(gen), y = u(gen);
        double z = 0.0;
        if (surface.findElevationAtXY(x, y, z) == VelkSurfaceStatus::kOk) return {x, y, z + lift(gen)};
    }
}

// Both ends are at least 0.2 above the ground, far more than kTouch, so an obstruction lies
// strictly inside the line and an expected point equal to the end can only mean a clear line.
std::pair<KoGePoint3d, KoGePoint3d> randomSightLine(VelkSurface& surface, std::mt19937& gen)
{
    const KoGePoint3d a = randomPointAbove(surface, gen);
    return {a, randomPointAbove(surface, gen)};
}

// Projects p onto the line in plan and returns its place as a fraction, 0 at a and 1 at b,
// ignoring elevation. With a = (0, 0), b = (10, 0) and p = (4, 3) it gives 40 / 100 = 0.4. The two
// ends must differ in plan, otherwise the divisor is zero.
double parameterAlong(const KoGePoint3d& a, const KoGePoint3d& b, const KoGePoint3d& p)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    return ((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy);
}

// A line the walk snaps onto a vertex (passing within the point-on-point tolerance of it) is walked
// on from the vertex towards its end, so the terrain under it is sampled up to 1.4e-4 beside it.
bool walkSnapsToAVertex(VelkSurfaceTinImp& tin, const KoGePoint3d& a, const KoGePoint3d& b)
{
    std::vector<VelkSurfaceTinTriangleLoc> records;
    // ASSERT_EQ returns without a value and so does not compile in a function returning bool.
    // EXPECT_EQ marks the test as failed and goes on.
    EXPECT_EQ(tin.findPointsAlongLine(KoGeLineSeg3d(a, b), &records, nullptr, kNoIndex, kNoIndex, nullptr, true, false),
              VelkSurfaceStatus::kOk);
    // A record counts as snapped when its vertex number is a triangle corner, 0 to 2.
    return std::any_of(records.begin(), records.end(), [](const auto& r) { return r.m_vertex < 3; });
}

TEST(SightLines, FirstObstructionMatchesEveryEdgeCrossedOverRidgeAndWaves)
{
    using Height = double (*)(double, double);
    for (const auto& [name, height] : {std::pair<const char*, Height>{"ridge", ridgeHeight}, {"waves", waveHeight}}) {
        SCOPED_TRACE(name);
        auto tin = buildTinHandle(squarePoints(1500, 3, height));
        const auto triangles = velktest::trianglesOf(tin->live());
        std::mt19937 gen(11);
        int blocked = 0, clear = 0;
        for (int k = 0; k < 150; ++k) {
            const auto [a, b] = randomSightLine(*tin, gen);
            // The brute force returns b itself when nothing blocks the line, which is what the
            // exact comparison in the counting step below relies on.
            const KoGePoint3d want =
                velktest::firstSightObstruction(velktest::terrainPiecesUnder(triangles, a, b), a, b, kTouch);
            KoGePoint3d got;
            Gaps gaps;
            ASSERT_TRUE(VelkSurfaceUtils::getFirstObstructPointsAlongLines(tin.get(), a, b, got, gaps)) << "line " << k;
            // The looser limit applies only to lines whose walk really snapped, so all the others
            // are still held to 1e-6.
            const bool snapped = walkSnapsToAVertex(tin->live(), a, b);
            EXPECT_LE(got.distanceTo(want), snapped ? 1e-4 : 1e-6) << "line " << k;
            // No triangle is hidden here and the lines stay inside the hull, so a gap would be an
            // error.
            EXPECT_TRUE(gaps.empty()) << "line " << k;
            (want == b ? clear : blocked) += 1;
        }
        // Agreement means little if nearly all lines end the same way, so both outcomes must turn
        // up more than 20 times in the 150 lines.
        EXPECT_GT(blocked, 20);
        EXPECT_GT(clear, 20);
    }
}

// The sight line walks any surface: on a grid (a rotated lattice, the cells' own triangles read
// back through the surface) it meets the same brute force as on a TIN.
bool collectGridTriangle(KoArray<KoGePoint3d>& corners, void* data)
{
    // data is the vector handed to enumTriangles by the test below. The cast is unchecked, so both
    // places must name the same type.
    static_cast<std::vector<velktest::VelkOracleTriangle>*>(data)->push_back({{corners[0], corners[1], corners[2]}, false});
    return true;
}

TEST(SightLines, OnAGridTheFirstObstructionMatchesEveryCellTriangle)
{
    auto grid = std::make_unique<VelkSurfaceGrid>(-3.0, 2.0, 2.5, 2.0, 0.3);
    for (int i = 0; i <= 40; ++i)
        for (int j = 0; j <= 50; ++j) {
            double x = 0.0, y = 0.0;
            // The lattice is rotated, so the position of a post is asked of the grid and the
            // height is taken there. Adding 40 to x moves the crest to x + 0.3 y = 20, which
            // brings it over the lattice.
            grid->xyFromIJ(i, j, x, y);
            ASSERT_EQ(grid->addPoint(i, j, ridgeHeight(x + 40.0, y)), VelkSurfaceGridStatus::kOk);
        }
    std::vector<velktest::VelkOracleTriangle> triangles;
    ASSERT_TRUE(grid->enumTriangles(collectGridTriangle, &triangles));
    KoGePoint3d origin, alongI, alongJ; // the lattice's corners (0, 0), (40, 0) and (0, 50)
    grid->xyFromIJ(0, 0, origin.x, origin.y);
    grid->xyFromIJ(40, 0, alongI.x, alongI.y);
    grid->xyFromIJ(0, 50, alongJ.x, alongJ.y);
    std::mt19937 gen(23);
    // Fractions of the lattice's two sides, kept 5 percent away from the edges so that both ends
    // lie on the surface.
    std::uniform_real_distribution<double> along(0.05, 0.95), lift(0.2, 12.0);
    int blocked = 0, clear = 0;
    for (int k = 0; k < 150; ++k) {
        KoGePoint3d ends[2];
        for (KoGePoint3d& end : ends) {
            const double u = along(gen), v = along(gen);
            // Starts at the corner (0, 0) and goes u of the way along one side and v along the
            // other, so u = v = 0.5 is the middle of the lattice whatever its rotation.
            const double x = origin.x + u * (alongI.x - origin.x) + v * (alongJ.x - origin.x);
            const double y = origin.y + u * (alongI.y - origin.y) + v * (alongJ.y - origin.y);
            double z = 0.0;
            // Every post has a point, so an elevation must be found at once and no second draw is
            // needed.
            ASSERT_EQ(grid->findElevationAtXY(x, y, z), VelkSurfaceStatus::kOk);
            end = {x, y, z + lift(gen)};
        }
        const KoGePoint3d want = velktest::firstSightObstruction(
            velktest::terrainPiecesUnder(triangles, ends[0], ends[1]), ends[0], ends[1], kTouch);
        KoGePoint3d got;
        Gaps gaps;
        ASSERT_TRUE(VelkSurfaceUtils::getFirstObstructPointsAlongLines(grid.get(), ends[0], ends[1], got, gaps))
            << "line " << k;
        // walkSnapsToAVertex takes only a TIN, so there is no looser limit here and all lines must
        // agree to 1e-6.
        EXPECT_LE(got.distanceTo(want), 1e-6) << "line " << k;
        EXPECT_TRUE(gaps.empty()) << "line " << k;
        (want == ends[1] ? clear : blocked) += 1;
    }
    EXPECT_GT(blocked, 20);
    EXPECT_GT(clear, 20);
}

// Hidden holes in the waves: the gaps are the stretches over hidden triangles up to the first
// obstruction (the walk stops there), and later ones are no business of the obstruction.
TEST(SightLines, GapsAreTheHiddenStretchesBeforeTheObstruction)
{
    auto tin = buildTinHandle(squarePoints(1500, 5, waveHeight));
    hideTrianglesInBox(tin->live(), 20.0, 15.0, 45.0, 40.0);
    hideTrianglesInBox(tin->live(), 55.0, 50.0, 80.0, 85.0);
    // Read only after both boxes are hidden, because the brute force takes the hidden state from
    // this list.
    const auto triangles = velktest::trianglesOf(tin->live());
    std::mt19937 gen(17);
    int withGaps = 0, cut = 0;
    for (int k = 0; k < 200; ++k) {
        const auto [a, b] = randomSightLine(*tin, gen);
        const KoGePoint3d want =
            velktest::firstSightObstruction(velktest::terrainPiecesUnder(triangles, a, b), a, b, kTouch);
        // For a clear line want is b and this is 1, so no stretch is left out below.
        const double blockedAt = parameterAlong(a, b, want);
        std::vector<std::pair<double, double>> stretches;
        // Keeps the stretches that end at or before the obstruction. With the line blocked at 0.6,
        // a stretch from 0.2 to 0.4 stays and one from 0.7 to 0.8 goes. The 1e-9 keeps a stretch
        // that ends exactly at the obstruction from being lost to rounding.
        for (const auto& s : velktest::hiddenStretches(triangles, a, b))
            if (s.second <= blockedAt + 1e-9) stretches.push_back(s);
        // Counts the lines that lost at least one stretch to the obstruction. Without such lines
        // the test would not show that the walk stops there.
        cut += stretches.size() < velktest::hiddenStretches(triangles, a, b).size();

        KoGePoint3d got;
        Gaps gaps;
        ASSERT_TRUE(VelkSurfaceUtils::getFirstObstructPointsAlongLines(tin.get(), a, b, got, gaps)) << "line " << k;
        const bool snapped = walkSnapsToAVertex(tin->live(), a, b);
        EXPECT_LE(got.distanceTo(want), snapped ? 1e-4 : 1e-6) << "line " << k;
        // Must be an ASSERT, since the loop below indexes stretches by the position of the gap and
        // would read past its end if there were more gaps than stretches.
        ASSERT_EQ(gaps.size(), stretches.size()) << "line " << k;
        std::size_t g = 0;
        for (const auto& [first, second] : gaps) {
            // These limits are fractions of the line's length and not distances.
            const double tolerance = snapped ? 1e-5 : 1e-9;
            EXPECT_NEAR(parameterAlong(a, b, first), stretches[g].first, tolerance) << "line " << k << " gap " << g;
            EXPECT_NEAR(parameterAlong(a, b, second), stretches[g].second, tolerance) << "line " << k << " gap " << g;
            ++g;
        }
        withGaps += !gaps.empty();
    }
    EXPECT_GT(withGaps, 30);
    EXPECT_GT(cut, 5);
}

// Small surfaces with exact profiles (rectilinear lattices):
//   flat:  z = 10 over [0, 100]^2, posts every 20;
//   holed: the same with the square [40, 60]^2 hidden;
//   wall:  z = 0 but a wall along x = 50, 20 high, rising from x = 49 and falling to x = 51;
//   spike: z = 0 but 30 at (50, 50), falling to 0 at 45 and 55 in x and in y;
//   ridge: z = 0 but 10 along x + y = 100, falling to 0 at x + y = 98 and 102, posts 10 apart
//          along it, so a line passing 1.3e-4 beside a post snaps onto it;
//   coarse: z = 10 over the corners and the middle of [0, 100]^2 (few, large triangles).
struct SightFixtures {
    // The fixtures own the surfaces and the table rows hold plain pointers to them, so the
    // fixtures must outlive the table.
    std::unique_ptr<VelkTinHandleProbe> flat, holed, wall, spike, ridge, coarse;
    VelkFakeSurface failing; // its walk fails without reporting a point
};

SightFixtures makeSightFixtures()
{
    const std::vector<double> every20{0, 20, 40, 60, 80, 100};
    SightFixtures f;
    f.flat = buildTinHandle(rectilinearPoints(every20, every20, [](double, double) { return 10.0; }));
    f.holed = buildTinHandle(rectilinearPoints(every20, every20, [](double, double) { return 10.0; }));
    hideTrianglesInBox(f.holed->live(), 40.0, 40.0, 60.0, 60.0);
    // Only the posts at x = 50 are raised, so the wall climbs 20 within one unit and a level line
    // at 5 meets it at x = 49.25.
    f.wall = buildTinHandle(
        rectilinearPoints({0, 49, 50, 51, 100}, every20, [](double x, double) { return x == 50 ? 20.0 : 0.0; }));
    // One raised post makes the spike. Along y = 50 its side is 6 (x - 45), so it reaches 12 at x
    // = 47.
    f.spike = buildTinHandle(rectilinearPoints({0, 45, 50, 55, 100}, {0, 45, 50, 55, 100},
                                               [](double x, double y) { return x == 50 && y == 50 ? 30.0 : 0.0; }));
    std::vector<KoGePoint3d> ridge;
    // Eleven sets of three posts whose x + y is 98, 100 and 102, running from around (0, 100) to
    // around (100, 0).
    for (int k = -5; k <= 5; ++k)
        for (const double side : {-1.0, 0.0, 1.0})
            ridge.emplace_back(50.0 + side + 10.0 * k, 50.0 + side - 10.0 * k, side == 0.0 ? 10.0 : 0.0);
    // These two corners stretch the hull so that there is ground under a line from (20, 20) to
    // (80, 80), on both sides of the ridge.
    for (const auto& [x, y] : {std::pair{0.0, 0.0}, {100.0, 100.0}}) ridge.emplace_back(x, y, 0.0);
    f.ridge = buildTinHandle(ridge);
    // The four corners and the middle: a line inside one triangle is one piece.
    f.coarse = buildTinHandle({{0, 0, 10}, {100, 0, 10}, {100, 100, 10}, {0, 100, 10}, {50, 50, 10}});
    return f;
}

// One row of the table. When ok is false, want is the marker, meaning that the output point must
// be left as it was.
struct SightCase {
    const char* name;
    std::vector<VelkSurface*> surfaces;
    KoGePoint3d from, to;
    bool ok;
    KoGePoint3d want;                                           // the first obstruction, or to
    std::vector<std::pair<KoGePoint3d, KoGePoint3d>> gaps = {}; // checked for one surface
    bool wantFromEdges = false;                                 // want is the brute force's, to 1e-3
};

TEST(SightLines, RulesSurfacesAndFailures)
{
    SightFixtures f = makeSightFixtures();
    // No row expects this point from a successful call, so finding it afterwards shows that the
    // output was not written.
    const KoGePoint3d marker(-7, -7, -7);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The line falls 0.05 per unit and the spike's side climbs 6, so they meet at x of about
    // 46.694 and a height of about 10.165.
    const double spikeX = 282.5 / 6.05; // 12 - 0.05 (x - 10) = 6 (x - 45)
    // The rows fix these rules. Touching does not block: a line lying on the flat ground is clear,
    // while one 2e-5 below the wall's top, more than kTouch, is blocked. A start under the ground
    // is itself the obstruction, unless the line comes out within the first piece: from 9 to 11
    // over x = 20 to 30 it comes out at 25. Gap ends over a hole carry the ground's elevation, and
    // those off the surface the line's own. With several surfaces the nearest obstruction wins,
    // and a failed walk counts only on the first surface.
    const SightCase kCases[] = {
        {"on a flat surface", {f.flat.get()}, {10, 20, 10}, {90, 80, 10}, true, {90, 80, 10}},
        {"above a flat surface", {f.flat.get()}, {10, 20, 11}, {90, 80, 13}, true, {90, 80, 13}},
        {"into a wall", {f.wall.get()}, {10, 30, 5}, {90, 30, 5}, true, {49.25, 30, 5}},
        {"grazing the wall's top", {f.wall.get()}, {10, 30, 20 + 5e-6}, {90, 30, 20 + 5e-6}, true, {90, 30, 20 + 5e-6}},
        {"just under the wall's top",
         {f.wall.get()},
         {10, 30, 20 - 2e-5},
         {90, 30, 20 - 2e-5},
         true,
         {49.999999, 30, 20 - 2e-5}},
        {"from under the ground, out in the first piece",
         {f.coarse.get()},
         {20, 10, 9},
         {30, 10, 11},
         true,
         {25, 10, 10}},
        {"under the ground all along", {f.coarse.get()}, {20, 10, 9}, {80, 70, 9.5}, true, {20, 10, 9}},
        {"from under the ground, out after the first piece",
         {f.flat.get()},
         {10, 10, 9},
         {90, 10, 11},
         true,
         {10, 10, 9}},
        {"vertical, above", {f.flat.get()}, {30, 30, 15}, {30, 30, 20}, true, {30, 30, 20}},
        {"vertical, from under the ground", {f.flat.get()}, {30, 30, 5}, {30, 30, 20}, true, {30, 30, 5}},
        {"vertical, touching down to under", {f.flat.get()}, {30, 30, 10}, {30, 30, 5}, true, {30, 30, 10}},
        {"vertical, from above to under", {f.flat.get()}, {30, 30, 15}, {30, 30, 5}, true, {30, 30, 10}},
        {"vertical of no length, under", {f.flat.get()}, {30, 30, 5}, {30, 30, 5}, true, {30, 30, 5}},
        {"vertical, off the surface", {f.flat.get()}, {300, 300, 5}, {300, 300, 9}, true, {300, 300, 9}},
        {"across a hole",
         {f.holed.get()},
         {10, 50, 12},
         {90, 50, 12},
         true,
         {90, 50, 12},
         {{{40, 50, 10}, {60, 50, 10}}}},
        {"outside the range",
         {f.flat.get()},
         {-500, -500, 1},
         {-400, -400, 2},
         true,
         {-400, -400, 2},
         {{{-500, -500, 1}, {-400, -400, 2}}}},
        {"a walk snapped onto a post beside the line",
         {f.ridge.get()},
         {20, 20 - 1.8e-4, 9.99},
         {80, 80 - 1.8e-4, 9.99},
         true,
         {},
         {},
         true},
        {"no surface", {nullptr}, {10, 20, 11}, {90, 80, 13}, false, marker},
        {"a failed walk", {&f.failing}, {10, 20, 11}, {90, 80, 13}, false, marker},
        {"a coordinate that is not finite", {f.flat.get()}, {10, nan, 11}, {90, 80, 13}, false, marker},
        {"no surfaces", {}, {10, 20, 11}, {90, 80, 13}, false, marker},
        {"a spike inside the first surface's hole",
         {f.holed.get(), f.spike.get()},
         {10, 50, 12},
         {90, 50, 12},
         true,
         {47, 50, 12}},
        {"the spike nearer than the first surface's obstruction",
         {f.holed.get(), f.spike.get()},
         {10, 50, 12},
         {90, 50, 8},
         true,
         {spikeX, 50, 12 - 0.05 * (spikeX - 10)}},
        {"nothing under the hole", {f.holed.get(), f.spike.get()}, {10, 42, 12}, {90, 42, 12}, true, {90, 42, 12}},
        {"a failed walk under the hole", {f.holed.get(), &f.failing}, {10, 50, 12}, {90, 50, 12}, true, {90, 50, 12}},
        {"a failed walk on the first surface", {&f.failing, f.flat.get()}, {10, 20, 11}, {90, 80, 13}, false, marker},
    };
    for (const SightCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // The brute force reads the ridge whatever surfaces the row names, so wantFromEdges suits
        // only rows on the ridge.
        const KoGePoint3d want =
            c.wantFromEdges ? velktest::firstSightObstruction(
                                  velktest::terrainPiecesUnder(velktest::trianglesOf(f.ridge->live()), c.from, c.to),
                                  c.from, c.to, kTouch)
                            : c.want;
        const double tolerance = c.wantFromEdges ? 1e-3 : 1e-9;
        if (c.wantFromEdges) {
            EXPECT_NE(want, c.to) << "the fixture must block the line";
        }
        KoGePoint3d got = marker;
        EXPECT_EQ(VelkSurfaceUtils::getFirstObstructPoint(c.surfaces, c.from, c.to, got), c.ok);
        EXPECT_LE(got.distanceTo(want), tolerance) << got.x << ", " << got.y << ", " << got.z;
        // The call that reports gaps takes a single surface, so rows with none or several end here
        // and any gaps written in them would go unchecked.
        if (c.surfaces.size() != 1) continue;
        got = marker;
        // Starts with a stale entry. Rows that expect no gaps, failed ones included, pass only if
        // the call empties the list.
        Gaps gaps{{marker, marker}};
        EXPECT_EQ(VelkSurfaceUtils::getFirstObstructPointsAlongLines(c.surfaces[0], c.from, c.to, got, gaps), c.ok);
        EXPECT_LE(got.distanceTo(want), tolerance) << got.x << ", " << got.y << ", " << got.z;
        // Guards the indexing below. A failure here also ends the whole test, so the rows after it
        // are not run.
        ASSERT_EQ(gaps.size(), c.gaps.size());
        std::size_t g = 0;
        for (const auto& [first, second] : gaps) {
            EXPECT_LE(first.distanceTo(c.gaps[g].first), 1e-9) << "gap " << g;
            EXPECT_LE(second.distanceTo(c.gaps[g].second), 1e-9) << "gap " << g;
            ++g;
        }
    }
}

} // namespace
