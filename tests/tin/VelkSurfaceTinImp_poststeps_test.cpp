/*
 * Checks the passes that run on an already built triangulation: hiding triangles at the range
 * points, hiding those with a long plan side, peeling those with a wide angle facing the border,
 * and taking records out of the network. The hiding tests take a snapshot of the hidden triangles,
 * derive the expected set independently from points and neighbours, run the pass and compare whole
 * sets, so a triangle hidden by mistake fails as surely as one left out. The maximum side and
 * maximum angle passes need their limit and their option bit set before the call. Progress reports
 * arrive through a callback that appends to a vector owned by the test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "support/VelkTinBuiltFixtures.h"
#include "support/VelkTinFixtures.h"
#include "tin/VelkSurfaceTinImp.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Walks the record slots by index and tests isInNetwork first, because a freed record keeps its
// slot and must not count as hidden. The result is a set, so snapshots taken before and after a
// pass compare directly.
std::set<std::uint32_t> hiddenTriangles(VelkSurfaceTinImp& tin)
{
    std::set<std::uint32_t> hidden;
    for (std::uint32_t tri = 0; tri < tin.records().triangleCount(); ++tri)
        if (tin.isInNetwork(tri) && tin.getDeletedFlag(tri)) hidden.insert(tri);
    return hidden;
}

// Integer plan coordinates over [0, 40]^2 (so squared side lengths are exact) and tall random
// elevations, so that 3-D and plan lengths differ widely.
std::unique_ptr<VelkSurfaceTinImp> integerTin(int count, unsigned seed)
{
    std::mt19937 rng(seed);
    // The fixed seed repeats the same draw on each run. Nothing keeps two points from drawing the
    // same x and y.
    std::uniform_int_distribution<int> xy(0, 40), z(0, 1000);
    std::vector<KoGePoint3d> points;
    for (int k = 0; k < count; ++k) points.emplace_back(xy(rng), xy(rng), z(rng));
    return buildDelaunayTin(points);
}

struct Report {
    std::uint32_t phase;
    double percent;
};

void recordReport(std::uint32_t phase, double percent, void* user)
{
    // The user pointer must be the vector that listenToProgress registered, since the cast has no
    // check.
    static_cast<std::vector<Report>*>(user)->push_back({phase, percent});
}

// Hands the tin the address of reports, so the vector has to stay alive for as long as a pass may
// report. Tests call this after building the tin, which keeps reports from the build out of the
// vector.
void listenToProgress(VelkSurfaceTinImp& tin, std::vector<Report>& reports)
{
    VelkSurfaceTin::VelkSurfaceTinTriangulateCallbacks callbacks;
    callbacks.percentComplete = recordReport;
    callbacks.percentCompleteData = &reports;
    tin.setTriangulateCallbacks(callbacks);
}

TEST(VelkSurfaceTinImpPostSteps, HidingRangePointTrianglesHidesEveryTriangleAtARangePointAndNothingElse)
{
    auto tin = integerTin(60, 3);
    std::uint32_t shown = 0;
    // Makes these triangles visible first, whatever state the builder left them in. Without this,
    // a pass that does nothing could still meet the expectation.
    for (std::uint32_t tri = 0; tri < tin->records().triangleCount(); ++tri)
        if (tin->isInNetwork(tri) && tin->triangleHasRangePoint(tri)) tin->setDeletedFlag(tri, false), ++shown;
    ASSERT_GT(shown, 4u);
    // Taken after the flags were cleared, so it holds only the hidden triangles that touch no
    // range point.
    const std::set<std::uint32_t> before = hiddenTriangles(*tin);
    std::vector<Report> reports;
    listenToProgress(*tin, reports);

    ASSERT_EQ(tin->hideRangePointTriangles(), VelkSurfaceStatus::kOk);
    // The expected set can be formed after the pass because it rests on the earlier snapshot and
    // on which triangles touch a range point, not on the current hidden flags.
    std::set<std::uint32_t> want = before;
    for (std::uint32_t tri = 0; tri < tin->records().triangleCount(); ++tri)
        if (tin->isInNetwork(tri) && tin->triangleHasRangePoint(tri)) want.insert(tri);
    EXPECT_EQ(hiddenTriangles(*tin), want);
    // Eight equal steps: k = 0 gives 12.5 percent and k = 7 gives 100.
    ASSERT_EQ(reports.size(), 8u);
    for (std::size_t k = 0; k < 8; ++k) {
        EXPECT_EQ(reports[k].phase, 15u);
        EXPECT_DOUBLE_EQ(reports[k].percent, 12.5 * static_cast<double>(k + 1));
    }
}

// Every triangle with a plan side of at least the limit ends hidden, whether the pass reached it
// from the border inwards or from an earlier record; no other triangle changes.
TEST(VelkSurfaceTinImpPostSteps, MaximumSideLengthHidesExactlyTheTrianglesWithALongPlanSide)
{
    // With integer coordinates a limit of 5 can be met exactly, as by a side of (3, 4) with 9 + 16
    // = 25. The square of 7.5 is 56.25, which no sum of integer squares equals, so that limit has
    // no ties.
    for (const double limit : {5.0, 7.5, 12.0}) {
        SCOPED_TRACE(limit);
        auto tin = integerTin(120, 11);
        const std::set<std::uint32_t> before = hiddenTriangles(*tin);
        // Starts from the triangles already hidden, since the pass must not show them again.
        std::set<std::uint32_t> want = before;
        int exactlyAtLimit = 0;
        for (std::uint32_t tri = 0; tri < tin->records().triangleCount(); ++tri) {
            if (!tin->isInNetwork(tri)) continue;
            KoGePoint3d p[3];
            tin->getPoints(tri, p);
            for (int e = 0; e < 3; ++e) {
                // Only x and y enter the length. With elevations up to 1000, a length in space
                // would exceed these limits for many sides that are short in plan.
                const double dx = p[(e + 1) % 3].x - p[e].x, dy = p[(e + 1) % 3].y - p[e].y;
                // Squared values avoid a rounded square root, and >= makes a side of exactly the
                // limit count as too long.
                if (dx * dx + dy * dy >= limit * limit) want.insert(tri);
                // Counts sides rather than triangles, so a side shared by two visible triangles
                // counts twice. Only a count above zero matters.
                if (!before.count(tri) && dx * dx + dy * dy == limit * limit) ++exactlyAtLimit;
            }
        }
        // Guards against a fixture in which no visible triangle has a long side, where the
        // comparison below would prove nothing.
        ASSERT_GT(want.size(), before.size());
        if (limit == 5.0) {
            EXPECT_GT(exactlyAtLimit, 0) << "the fixture should hold a visible side of exactly 5";
        }

        tin->setMaximumSideLength(limit);
        tin->setGeneralOptions(tin->generalOptions() | VelkSurfaceTin::kApplyMaximumTriangleSideLength);
        ASSERT_EQ(tin->processTrianglesForMaximumSideLength(), VelkSurfaceStatus::kOk);
        EXPECT_EQ(hiddenTriangles(*tin), want);
        // The pass must leave the stored limit as it was set.
        EXPECT_EQ(tin->maximumSideLength(), limit);
    }
}

TEST(VelkSurfaceTinImpPostSteps, MaximumSideLengthOffChangesNothingButStillReportsItsPhases)
{
    struct Case {
        const char* name;
        double limit;
        bool optionSet;
    };
    // Each case switches the pass off in one way only: the first has a usable limit without the
    // option, the other two have the option with a limit that is not positive.
    const Case kCases[] = {
        {"option clear", 3.0, false},
        {"limit zero", 0.0, true},
        {"limit negative", -3.0, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto tin = integerTin(40, 5);
        const std::set<std::uint32_t> before = hiddenTriangles(*tin);
        std::vector<Report> reports;
        listenToProgress(*tin, reports);
        tin->setMaximumSideLength(c.limit);
        // Only this one bit is cleared and then set again where the case asks for it. The other
        // options stay as they were, including the one that lets progress through.
        const std::uint32_t options = tin->generalOptions() & ~VelkSurfaceTin::kApplyMaximumTriangleSideLength;
        tin->setGeneralOptions(options | (c.optionSet ? VelkSurfaceTin::kApplyMaximumTriangleSideLength : 0u));
        ASSERT_EQ(tin->processTrianglesForMaximumSideLength(), VelkSurfaceStatus::kOk);
        EXPECT_EQ(hiddenTriangles(*tin), before);
        // Even with nothing to do, the pass reports a start at 0 and an end at 100 percent, so a
        // listener still sees it finish.
        ASSERT_EQ(reports.size(), 2u);
        EXPECT_EQ(reports[0].phase, 20u);
        EXPECT_EQ(reports[0].percent, 0.0);
        EXPECT_EQ(reports[1].phase, 22u);
        EXPECT_EQ(reports[1].percent, 100.0);
    }
}

TEST(VelkSurfaceTinImpPostSteps, ProgressIsSilentWithoutTheReportOption)
{
    auto tin = integerTin(40, 5);
    std::vector<Report> reports;
    listenToProgress(*tin, reports);
    // The side length option is switched on while reporting is switched off, so the silence comes
    // from the report option and not from a pass that was skipped.
    tin->setGeneralOptions((tin->generalOptions() & ~VelkSurfaceTin::kReportTriangulateProgress) |
                           VelkSurfaceTin::kApplyMaximumTriangleSideLength);
    tin->setMaximumSideLength(6.0);
    (void)tin->processTrianglesForMaximumSideLength();
    (void)tin->hideRangePointTriangles();
    EXPECT_TRUE(reports.empty());
}

// The square (0, 0)-(10, 10) with one more point: four data triangles meeting at that point.
//   3 ------ 2
//   | \    / |
//   |   c    |      with c near the bottom side, the bottom triangle is a sliver
//   | /    \ |
//   0 ------ 1
TEST(VelkSurfaceTinImpPostSteps, MaximumAnglePassPeelsABorderSliverOnly)
{
    struct Case {
        const char* name;
        double cy;
        std::uint32_t option;
        bool sliverHidden;
    };
    // With c at (5, 0.5), the vectors to the bottom corners are (-5, -0.5) and (5, -0.5), whose
    // cosine is -24.75 / 25.25, or about 168.6 degrees. With c at (5, 5) the angle is exactly 90
    // degrees, which must not be peeled because the limit has to be exceeded.
    const Case kCases[] = {
        {"sliver, angle near 169 degrees", 0.5, VelkSurfaceTin::kApplyMaximumAngleFaceToBorder, true},
        {"right angle equals the limit", 5.0, VelkSurfaceTin::kApplyMaximumAngleFaceToBorder, false},
        {"option clear", 0.5, 0u, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto tin = buildDelaunayTin({{0, 0, 1}, {10, 0, 2}, {10, 10, 3}, {0, 10, 4}, {5, c.cy, 5}});
        const std::set<std::uint32_t> before = hiddenTriangles(*tin);
        // Half the height of c on x = 5 lies inside the bottom triangle in each case: y = 0.25
        // under the low point, y = 2.5 under the centre.
        const std::uint32_t sliver = findVisibleTriangleBruteForce(*tin, 5, c.cy / 2);
        ASSERT_NE(sliver, kNoIndex);
        tin->setMaxAdjacentLinesAngle(kPi / 2);
        tin->setGeneralOptions((tin->generalOptions() & ~VelkSurfaceTin::kApplyMaximumAngleFaceToBorder) | c.option);
        ASSERT_EQ(tin->processTrianglesForMaximumAngleFaceToBorder(), VelkSurfaceStatus::kOk);
        std::set<std::uint32_t> want = before;
        // Only the sliver may go. In that case the other angles at c are about 68, 68 and 56
        // degrees, and the angles facing the edges that the sliver exposes are about 28 degrees,
        // all below the limit of 90.
        if (c.sliverHidden) want.insert(sliver);
        EXPECT_EQ(hiddenTriangles(*tin), want);
    }
}

// Angle at the vertex opposite edge e, by the law of cosines in long double.
long double angleOppositeEdge(VelkSurfaceTinImp& tin, std::uint32_t tri, std::uint32_t e)
{
    KoGePoint3d p[3];
    tin.getPoints(tri, p);
    // Edge e runs from corner e to corner e + 1, so the facing vertex is corner e + 2, modulo 3.
    // For e = 1 the edge joins corners 1 and 2 and the angle is at corner 0.
    const KoGePoint3d &a = p[e], &b = p[(e + 1) % 3], &o = p[(e + 2) % 3];
    // Elevations are left out, so this is the angle in plan. The facing vertex must differ in plan
    // from both ends, or the division becomes 0 / 0.
    const long double ax = a.x - o.x, ay = a.y - o.y, bx = b.x - o.x, by = b.y - o.y;
    return std::acos((ax * bx + ay * by) / (std::sqrt(ax * ax + ay * ay) * std::sqrt(bx * bx + by * by)));
}

// Oracle: the outer hidden region is flooded from the lower-left range point; then, until nothing
// changes, a visible triangle beside the outer region or beside a peeled triangle whose angle
// opposite that shared edge exceeds the limit is peeled.
std::set<std::uint32_t> peelByFixedPoint(VelkSurfaceTinImp& tin, double limit)
{
    std::uint32_t r0;
    tin.getRangePoints(&r0, nullptr, nullptr, nullptr);
    // The flood starts at the triangle that owns this range point, so that triangle must itself
    // belong to the hidden outer region.
    std::set<std::uint32_t> outer{tin.ownerTriangle(r0)};
    std::vector<std::uint32_t> flood(outer.begin(), outer.end());
    // Goes by index because push_back may move the vector's storage. The insert result lets each
    // triangle in once, which ends the flood. Hidden triangles enclosed by visible ones are not
    // reached and do not act as border.
    for (std::size_t k = 0; k < flood.size(); ++k)
        for (const std::uint32_t nb : tin.triangleRecord(flood[k])->m_neighbors)
            if (nb != kNoIndex && tin.getDeletedFlag(nb) && outer.insert(nb).second) flood.push_back(nb);
    std::set<std::uint32_t> peeled;
    // Peeling only adds triangles, so the final set does not depend on the order of the scan, and
    // the loop ends after a sweep that adds none.
    for (bool changed = true; changed;) {
        changed = false;
        for (std::uint32_t tri = 0; tri < tin.records().triangleCount(); ++tri) {
            if (!tin.isInNetwork(tri) || tin.getDeletedFlag(tri) || peeled.count(tri)) continue;
            for (std::uint32_t e = 0; e < 3; ++e) {
                const std::uint32_t nb = tin.triangleRecord(tri)->m_neighbors[e];
                // A triangle peeled earlier in the same sweep already counts as border here. A
                // missing neighbour needs no separate test, because the flood refuses kNoIndex.
                if ((outer.count(nb) || peeled.count(nb)) && angleOppositeEdge(tin, tri, e) > limit) {
                    peeled.insert(tri);
                    changed = true;
                    break;
                }
            }
        }
    }
    return peeled;
}

TEST(VelkSurfaceTinImpPostSteps, MaximumAnglePassPeelsLayerByLayerAsAFixedPointWould)
{
    for (const unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        auto tin = buildDelaunayTin(squareTerrainPoints(150, seed));
        const double limit = 70.0 * kPi / 180.0;
        const std::set<std::uint32_t> before = hiddenTriangles(*tin);
        // Has to run before the pass, because it reads the hidden flags that the pass changes.
        const std::set<std::uint32_t> peeled = peelByFixedPoint(*tin, limit);
        bool innerLayer = false;
        // A peeled triangle with no neighbour hidden beforehand can only have been reached through
        // another peeled one. At least one such triangle is needed to show that the pass goes on
        // inwards.
        for (const std::uint32_t tri : peeled) {
            bool besideOuter = false;
            for (const std::uint32_t nb : tin->triangleRecord(tri)->m_neighbors)
                besideOuter = besideOuter || (nb != kNoIndex && before.count(nb));
            innerLayer = innerLayer || !besideOuter;
        }
        ASSERT_TRUE(innerLayer) << "the fixture should peel more than one layer";

        tin->setMaxAdjacentLinesAngle(limit);
        tin->setGeneralOptions(tin->generalOptions() | VelkSurfaceTin::kApplyMaximumAngleFaceToBorder);
        ASSERT_EQ(tin->processTrianglesForMaximumAngleFaceToBorder(), VelkSurfaceStatus::kOk);
        std::set<std::uint32_t> want = before;
        want.insert(peeled.begin(), peeled.end());
        EXPECT_EQ(hiddenTriangles(*tin), want);
    }
}

TEST(VelkSurfaceTinImpPostSteps, RemovedTrianglesLeaveTheNetworkAndAreCountedFreed)
{
    // Removal differs from hiding: the record leaves the network, and neighbours and point owners
    // must stop referring to it.
    auto tin = integerTin(50, 9);
    std::uint32_t total0 = 0, inUse0 = 0, freed0 = 0;
    tin->getNumberOfTriangles(&total0, &inUse0, &freed0);
    ASSERT_EQ(freed0, 0u);
    ASSERT_EQ(inUse0, total0);

    // Two neighbouring visible triangles, one of them hidden first.
    const std::uint32_t a = findVisibleTriangleBruteForce(*tin, 20.3, 20.1);
    ASSERT_NE(a, kNoIndex);
    // Copied by value, because removal overwrites the corners and neighbours that the checks below
    // still need.
    const VelkSurfaceTinTriangle ra = *tin->triangleRecord(a);
    const std::uint32_t b = ra.m_neighbors[0];
    ASSERT_NE(b, kNoIndex);
    const VelkSurfaceTinTriangle rb = *tin->triangleRecord(b);
    tin->setDeletedFlag(a, true);

    // An empty list counts as success and sets the flag to true.
    bool allDeleted = false;
    EXPECT_TRUE(tin->removeTriangles({}, &allDeleted));
    EXPECT_TRUE(allDeleted);
    // The return value and the flag answer different questions: the removal succeeds, yet the flag
    // comes back false for this pair, of which only a was hidden by the test.
    EXPECT_TRUE(tin->removeTriangles({a, b}, &allDeleted));
    EXPECT_FALSE(allDeleted);

    std::uint32_t total = 0, inUse = 0, freed = 0;
    // With the output arguments the call returns the total, freed records included. Without
    // arguments, as below, it returns only those in use.
    EXPECT_EQ(tin->getNumberOfTriangles(&total, &inUse, &freed), total0);
    EXPECT_EQ(total, total0);
    EXPECT_EQ(freed, 2u);
    EXPECT_EQ(inUse, total0 - 2);
    EXPECT_EQ(tin->getNumberOfTriangles(), total0 - 2);
    for (const std::uint32_t tri : {a, b}) {
        const VelkSurfaceTinTriangle t = *tin->triangleRecord(tri);
        EXPECT_FALSE(tin->isInNetwork(tri));
        for (const std::uint32_t v : t.m_points) EXPECT_EQ(v, kNoIndex);
    }
    // The free list runs from the last freed record through neighbour 0.
    EXPECT_EQ(tin->triangleRecord(b)->m_neighbors[0], a);
    // Links must be cut from the far side too: no surviving neighbour may still point back at a
    // freed record.
    for (const VelkSurfaceTinTriangle* gone : {&ra, &rb})
        for (const std::uint32_t nb : gone->m_neighbors) {
            if (nb == kNoIndex || nb == a || nb == b) continue;
            for (const std::uint32_t back : tin->triangleRecord(nb)->m_neighbors) {
                EXPECT_NE(back, a);
                EXPECT_NE(back, b);
            }
        }
    // A corner owned by a removed triangle needs another owner, since walks around a point start
    // from its owner.
    for (const VelkSurfaceTinTriangle* gone : {&ra, &rb})
        for (const std::uint32_t v : gone->m_points) {
            EXPECT_NE(tin->pointRecord(v)->m_owner, a);
            EXPECT_NE(tin->pointRecord(v)->m_owner, b);
        }

    // A freed record is refused and the counts stay.
    EXPECT_FALSE(tin->removeTriangle(a));
    // Reads the counts again after the refused second removal, as freeing a twice would show up as
    // 3.
    tin->getNumberOfTriangles(&total, &inUse, &freed);
    EXPECT_EQ(freed, 2u);
    EXPECT_EQ(inUse, total0 - 2);
}

} // namespace
