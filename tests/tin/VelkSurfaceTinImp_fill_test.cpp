/*
 * Tests two ways of filling a hole in the network. earClipPolygon takes a counter-clockwise loop
 * of points and returns ears as triples of positions in that loop; it is held against a slow
 * reference scan, the area of a concave polygon and loops that touch themselves. For
 * retriangulateHoleRandomized, which takes a closed chain of edge records, the star of a point is
 * cut out of a Delaunay network, refilled and checked. Chains that are too short or repeat a point
 * must be refused.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <random>
#include <vector>

#include "foundation/KoArray.h"
#include "platform/math/VelkGeUtils.h"
#include "support/VelkTinDelaunayCheck.h"
#include "support/VelkTinFixtures.h"
#include "tin/VelkSurfaceTinImp.h"
#include "tin/VelkTinEdgeRecord.h"

namespace {

double signedArea(const KoGePoint3d& a, const KoGePoint3d& b, const KoGePoint3d& c)
{
    return 0.5 * ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
}

bool insidePolygon(const std::vector<KoGePoint3d>& poly, double x, double y)
{
    // Even-odd rule: a ray towards greater x flips the flag at each side it crosses. Using > for
    // both ends counts a shared vertex once and passes over level sides, so the division is never
    // by zero.
    bool in = false;
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++)
        if ((poly[i].y > y) != (poly[j].y > y) &&
            x < (poly[j].x - poly[i].x) * (y - poly[i].y) / (poly[j].y - poly[i].y) + poly[i].x)
            in = !in;
    return in;
}

std::uint32_t nearestPoint(VelkSurfaceTinImp& tin, std::uint32_t first, std::uint32_t count, double x, double y)
{
    std::uint32_t best = first;
    double bestD = INFINITY;
    for (std::uint32_t p = first; p < first + count; ++p) {
        const KoGePoint3d q = tin.getPoint3d(p);
        const double d = std::hypot(q.x - x, q.y - y);
        if (d < bestD) bestD = d, best = p;
    }
    return best;
}

// Ear clipping as the rule states it, scanning the whole loop for every candidate: an oracle for
// loops that visit no point twice.
std::vector<std::uint32_t> earsByWholeLoopScan(const std::vector<KoGePoint3d>& xyz)
{
    const std::uint32_t n = static_cast<std::uint32_t>(xyz.size());
    std::vector<std::uint32_t> remaining(n), ears;
    for (std::uint32_t k = 0; k < n; ++k) remaining[k] = k;
    // Both tolerances shrink tenfold after a whole pass without an ear and go back to 0.1 once one
    // is cut, so each search tries the strictest setting first.
    double tolCcw = 0.1, tolInside = 0.1;
    while (remaining.size() > 3) {
        bool found = false;
        for (std::size_t at = 0; at < remaining.size() && !found; ++at) {
            const std::size_t m = remaining.size();
            const std::uint32_t i = remaining[at], j = remaining[(at + 1) % m], k = remaining[(at + 2) % m];
            bool ear = VelkGeUtils::pointsInCcwOrder(xyz[i], xyz[j], xyz[k], tolCcw);
            // The test runs over all n corners, including those already clipped, and not only over
            // the remaining ones.
            for (std::uint32_t q = 0; ear && q < n; ++q)
                if (q != i && q != j && q != k)
                    ear = VelkGeUtils::pointOutsideTriangle(xyz[q], xyz[i], xyz[j], xyz[k], tolInside);
            if (!ear) continue;
            ears.insert(ears.end(), {i, j, k});
            // The middle corner j is cut off; the modulo matters when at is the last position and
            // j sits at the start. The next search begins again at position 0.
            remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>((at + 1) % m));
            tolCcw = tolInside = 0.1;
            found = true;
        }
        if (found) continue;
        // Repeated multiplication ends at exactly 0 by underflow, after some 320 failed passes.
        // Zero tolerance is still tried once before the empty list reports failure.
        if (tolCcw == 0.0 && tolInside == 0.0) return {};
        tolCcw *= 0.1;
        tolInside *= 0.1;
    }
    ears.insert(ears.end(), remaining.begin(), remaining.end());
    return ears;
}

} // namespace

TEST(VelkSurfaceTinImpFill, EarClippingOfLongLoopsTakesTheEarsOfAWholeLoopScan)
{
    // Corner pockets as exterior fills meet them: a wavy border, straight runs of points along
    // inserted edges, and the two corner points; plus a jagged star whose spikes make thin ears;
    // plus a grid's straight border run against a near corner, whose fan ears need ever finer
    // tolerances the farther they lie from it.
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> jitter(-0.3, 0.3);
    std::vector<std::vector<KoGePoint3d>> loops(3);
    for (int k = 0; k <= 400; ++k) {
        const double t = k / 400.0, x = 1000.0 * t, y = 1000.0 * (1.0 - t) + 60.0 * std::sin(9.0 * t);
        // The step of 2.5 in x is larger than the shifts of two neighbours together, at most 0.5
        // each from rounding or 0.3 from jitter, so x keeps rising and the border never folds
        // back.
        loops[0].push_back({k % 50 < 20 ? std::round(x) : x + jitter(rng), y, 0.0});
    }
    loops[0].push_back({0.0, -50.0, 0.0});
    loops[0].push_back({-50.0, 1100.0, 0.0});
    std::reverse(loops[0].begin(), loops[0].end()); // counter-clockwise, as holes run
    for (int k = 0; k < 300; ++k) {
        const double angle = 2.0 * M_PI * k / 300.0, r = k % 2 ? 100.0 : 140.0 + 30.0 * jitter(rng);
        loops[1].push_back({r * std::cos(angle), r * std::sin(angle), 0.0});
    }
    // These 1201 collinear points run leftwards above the corner (-10, -10). Three of them enclose
    // no area, so an ear with any area needs that corner.
    for (int k = 1200; k >= 0; --k) loops[2].push_back({double(k), 0.0, 0.0});
    loops[2].push_back({-10.0, -10.0, 0.0});
    for (std::size_t c = 0; c < loops.size(); ++c) {
        SCOPED_TRACE(c);
        VelkSurfaceTinImp tin;
        const std::uint32_t first = tin.addPoint(VelkSurfacePoint::kAddedPoint, std::uint32_t(loops[c].size()));
        std::vector<std::uint32_t> points;
        for (std::uint32_t k = 0; k < loops[c].size(); ++k) {
            tin.setCoordinates(first + k, loops[c][k].x, loops[c][k].y, 0.0);
            points.push_back(first + k);
        }
        std::vector<std::uint32_t> ears;
        ASSERT_TRUE(tin.earClipPolygon(points, ears));
        // Equal vectors mean the same ears in the same order, so a change to the search order or
        // the tolerance steps can show up here even if the cover is still valid.
        EXPECT_EQ(ears, earsByWholeLoopScan(loops[c]));
    }
}

TEST(VelkSurfaceTinImpFill, EarClippingCoversAConcavePolygonExactlyOnce)
{
    // A comb: two notches make most corners reflex candidates.
    const std::vector<KoGePoint3d> poly = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {7, 10, 0}, {7, 3, 0},
                                           {5, 3, 0}, {5, 8, 0},  {3, 8, 0},   {3, 3, 0},  {0, 10, 0}};
    VelkSurfaceTinImp tin;
    const std::uint32_t first = tin.addPoint(VelkSurfacePoint::kAddedPoint, static_cast<std::uint32_t>(poly.size()));
    std::vector<std::uint32_t> points;
    for (std::uint32_t k = 0; k < poly.size(); ++k) {
        tin.setCoordinates(first + k, poly[k].x, poly[k].y, poly[k].z);
        points.push_back(first + k);
    }
    std::vector<std::uint32_t> ears;
    ASSERT_TRUE(tin.earClipPolygon(points, ears));
    ASSERT_EQ(ears.size(), 3 * (poly.size() - 2));
    double polygonArea = 0.0, earArea = 0.0;
    // Sums signed triangles fanned from the origin, where the parts outside the outline cancel;
    // the comb comes to 71.5.
    for (std::size_t i = 0; i < poly.size(); ++i)
        polygonArea += signedArea({0, 0, 0}, poly[i], poly[(i + 1) % poly.size()]);
    for (std::size_t m = 0; m < ears.size(); m += 3) {
        const KoGePoint3d &a = poly[ears[m]], &b = poly[ears[m + 1]], &c = poly[ears[m + 2]];
        const double area = signedArea(a, b, c);
        EXPECT_GT(area, 0.0) << "ear " << m / 3;
        earArea += area;
        // The equal total alone could hide an ear across a notch balanced by a gap elsewhere, so
        // winding and centroid are checked for each ear as well.
        EXPECT_TRUE(insidePolygon(poly, (a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3)) << "ear " << m / 3;
    }
    EXPECT_DOUBLE_EQ(earArea, polygonArea);

    // The second argument is the point an edge starts from. These two run 0 to 1 to 2 and do not
    // come back to 0, so there is no closed loop, and the expected answer is 1.
    std::deque<VelkTinEdgeRecord> open{VelkTinEdgeRecord::open(1, 0), VelkTinEdgeRecord::open(2, 1)};
    std::uint32_t next = kNoIndex;
    EXPECT_EQ(tin.fillPolygonByEarClipping(open, &next, nullptr, false, false), 1);
}

TEST(VelkSurfaceTinImpFill, RandomizedRefillOfAStarRestoresADelaunayNetwork)
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> coord(0, 100000);
    KoArray<KoGePoint3d> input;
    for (int k = 0; k < 400; ++k) input.append(KoGePoint3d(coord(rng), coord(rng), coord(rng) * 0.01));
    // A star of 60 points round one centre: the permutation takes its largest prime.
    for (int k = 0; k < 60; ++k) {
        const double a = 2.0 * M_PI * k / 60.0;
        input.append(
            KoGePoint3d(std::round(200000 + 50000 * std::cos(a)), std::round(50000 + 50000 * std::sin(a)), 1.0));
    }
    // The centre goes in last, so its index is first + count - 1, which the loop below uses to
    // recognise it. Its circle starts at x = 150000, clear of the random field that ends at
    // 100000.
    input.append(KoGePoint3d(200000, 50000, 2.0));
    VelkSurfaceTinImp tin(true);
    std::uint32_t first = kNoIndex;
    ASSERT_EQ(tin.addPointArray(input, VelkSurfacePoint::kAddedPoint, &first, nullptr), VelkSurfaceStatus::kOk);
    const std::uint32_t count = static_cast<std::uint32_t>(input.length());

    // Each probe works on the network the earlier ones left, and nearestPoint does not look at
    // deleted flags, so the probes must stay far enough apart not to pick a removed point again.
    const double probes[][2] = {{50000, 50000}, {20000, 80000}, {70000, 30000}, {200000, 50000}};
    for (const auto& probe : probes) {
        SCOPED_TRACE(testing::Message() << "near " << probe[0] << ", " << probe[1]);
        const std::uint32_t p = nearestPoint(tin, first, count, probe[0], probe[1]);
        std::vector<std::uint32_t> star, created;
        const std::deque<VelkTinEdgeRecord> loop = starLoop(tin, p, star);
        ASSERT_EQ(loop.size(), star.size());
        if (p == first + count - 1) {
            EXPECT_GE(loop.size(), 48u);
        }
        // The order matters: the loop was read while the star still existed, and the star is
        // removed and its centre flagged as deleted before the hole is refilled.
        ASSERT_TRUE(tin.removeTriangles(star));
        tin.setPointDeletedFlag(p, true);
        ASSERT_TRUE(tin.retriangulateHoleRandomized(loop, false, &created));
        // A loop of k corners is filled by k - 2 triangles, so a star of 60 would leave 58.
        EXPECT_EQ(created.size(), loop.size() - 2);
        for (const std::uint32_t t : created) EXPECT_FALSE(tin.getDeletedFlag(t));
        EXPECT_EQ(checkTinTopology(tin), "");
        EXPECT_EQ(findNonDelaunayEdges(tin), "");
    }
}

TEST(VelkSurfaceTinImpFill, RandomizedRefillRefusesShortLoopsAndRepeatedPoints)
{
    VelkSurfaceTinImp tin;
    const std::uint32_t first = tin.addPoint(VelkSurfacePoint::kAddedPoint, 3);
    // Starting with a stray 99 shows that a refused call still empties the list.
    std::vector<std::uint32_t> created{99};
    // The chain closes, from first to first + 1 and back, but has only two corners.
    const std::deque<VelkTinEdgeRecord> pair{VelkTinEdgeRecord::open(first + 1, first),
                                             VelkTinEdgeRecord::open(first, first + 1)};
    EXPECT_FALSE(tin.retriangulateHoleRandomized(pair, false, &created));
    // Points first, first + 1, first, first + 2: the chain closes but visits one point twice.
    const std::deque<VelkTinEdgeRecord> repeated{
        VelkTinEdgeRecord::open(first + 1, first), VelkTinEdgeRecord::open(first, first + 1),
        VelkTinEdgeRecord::open(first + 2, first), VelkTinEdgeRecord::open(first, first + 2)};
    EXPECT_FALSE(tin.retriangulateHoleRandomized(repeated, false, &created));
    EXPECT_TRUE(created.empty());
    EXPECT_EQ(tin.records().triangleCount(), 0u);
}

// Loops that visit a point twice, as the chains of a breakline's cut leave them: a slit (both sides
// of an edge in the hole) and a pinch (an outside island touching the rim at one point). Each is
// clipped into n - 2 counter-clockwise ears that cover its area once.
TEST(VelkSurfaceTinImpFill, EarClippingFillsLoopsThatTouchThemselves)
{
    struct Case {
        const char* name;
        std::vector<KoGePoint3d> corners;
        std::vector<std::uint32_t> loop;
        double area;
    };
    // The slit takes no area, so the first case keeps 4 x 4 = 16. The pinch loses a triangle of
    // base 2 and height 2, so 36 - 2 = 34.
    const Case cases[] = {
        // The square 0..4 with a slit from (2, 4) down to (2, 2).
        {"slit", {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {2, 4, 0}, {2, 2, 0}, {0, 4, 0}}, {0, 1, 2, 3, 4, 3, 5}, 16},
        // The square 0..6 less the triangle (3, 0), (2, 2), (4, 2) that touches its bottom side.
        {"pinch",
         {{0, 0, 0}, {3, 0, 0}, {2, 2, 0}, {4, 2, 0}, {6, 0, 0}, {6, 6, 0}, {0, 6, 0}},
         {0, 1, 2, 3, 1, 4, 5, 6},
         34},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VelkSurfaceTinImp tin;
        const std::uint32_t first = tin.addPoint(VelkSurfacePoint::kAddedPoint, std::uint32_t(c.corners.size()));
        for (std::uint32_t k = 0; k < c.corners.size(); ++k)
            tin.setCoordinates(first + k, c.corners[k].x, c.corners[k].y, 0);
        std::vector<std::uint32_t> points, ears;
        for (const std::uint32_t k : c.loop) points.push_back(first + k);
        ASSERT_TRUE(tin.earClipPolygon(points, ears));
        // Here n counts visits, not distinct corners: the slit's 7 visits give 5 ears, the pinch's
        // 8 give 6.
        ASSERT_EQ(ears.size(), 3 * (points.size() - 2));
        double area = 0.0;
        for (std::size_t m = 0; m < ears.size(); m += 3) {
            // Ears hold positions in the loop, so each one goes through loop to reach its corner;
            // two positions may lead to the same corner.
            const KoGePoint3d &a = c.corners[c.loop[ears[m]]], &b = c.corners[c.loop[ears[m + 1]]],
                              &d = c.corners[c.loop[ears[m + 2]]];
            EXPECT_GT(signedArea(a, b, d), 0.0) << "ear " << m / 3;
            area += signedArea(a, b, d);
        }
        EXPECT_DOUBLE_EQ(area, c.area);
    }
}
