/*
 * Tests the handle's exported calls against a small strip of eight points whose coordinates,
 * elevations and triangle sizes can be worked out by hand. The helpers at the top build the strip
 * and turn positions or record totals into indices, and most tests start from a fresh strip so
 * that edits don't carry over. Tables of cases pair a call with the state expected afterwards.
 * Several checks use the record total as an index, because it is the first one without a record,
 * and then confirm that the totals haven't grown.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <unordered_set>
#include <vector>

#include "platform/geometry/KoGeVector2d.h"
#include "support/VelkTinHandleProbe.h"

namespace {

using Tin = VelkSurfaceTin;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kLargest = std::numeric_limits<double>::max();

//   (0,5)--(5,5)--(10,5)----------------(30,5)     z = x / 10 + y
//     |      |      |                      |       Left of x = 10 every triangle has sides of 5
//   (0,0)--(5,0)--(10,0)----------------(30,0)     and 7.07; the two right of it a side of 20 or more.
std::unique_ptr<VelkTinHandleProbe> makeStripTin()
{
    auto tin = std::make_unique<VelkTinHandleProbe>(L"strip", nullptr, true);
    // Points go in row by row, y = 0 before y = 5, each with z = x / 10 + y; (30, 5) therefore
    // gets 3 + 5 = 8.
    KoArray<KoGePoint3d> points;
    for (const double y : {0.0, 5.0})
        for (const double x : {0.0, 5.0, 10.0, 30.0}) points.append(KoGePoint3d(x, y, x / 10 + y));
    EXPECT_EQ(tin->addPointArray(points, VelkSurfacePoint::kAddedPoint, nullptr), VelkSurfaceStatus::kOk);
    return tin;
}

// Looks a vertex up by position, so tests needn't know the numbering. A miss is recorded as a
// failure with the coordinates, but the test goes on with whatever the search left in the index.
std::uint32_t pointAt(Tin& tin, double x, double y)
{
    std::uint32_t point = kNoIndex;
    EXPECT_EQ(tin.findPointAtXY(x, y, &point), VelkSurfaceStatus::kOk) << x << ", " << y;
    return point;
}

// Total of point records of whatever type. As records are numbered from 0, the result also serves
// as the first index without a record.
std::uint32_t pointRecords(Tin& tin)
{
    std::uint32_t total = 0;
    tin.getNumberOfPoints(0xFFFFFFFF, &total, nullptr, nullptr);
    return total;
}

// Counts hidden triangles and those outside the network too, so it bounds a loop over triangle
// indices; such loops have to test the flags themselves.
std::uint32_t triangleRecords(Tin& tin)
{
    std::uint32_t total = 0;
    tin.getNumberOfTriangles(&total, nullptr, nullptr);
    return total;
}

// Snapshot of the hidden flags by triangle index; two snapshots can be compared entry by entry as
// long as the pass between them renumbers nothing.
std::vector<bool> hiddenTriangles(Tin& tin)
{
    std::vector<bool> hidden;
    for (std::uint32_t tri = 0; tri < triangleRecords(tin); ++tri) hidden.push_back(tin.getDeletedFlag(tri));
    return hidden;
}

// Measures in x and y only, leaving the slope out. Right of x = 10 the sides are 20, 5 and about
// 20.6, so the result there is about 20.6.
double longestPlanSide(Tin& tin, std::uint32_t tri)
{
    KoGePoint3d p[3];
    tin.getPoints(tri, p);
    double longest = 0.0;
    for (int k = 0; k < 3; ++k)
        longest = std::max(longest, std::hypot(p[(k + 1) % 3].x - p[k].x, p[(k + 1) % 3].y - p[k].y));
    return longest;
}

TEST(TinExports, OneOffPassesRunOnceAndRestoreTheOptionWordAndLimits)
{
    // hides(tin, tri): whether the pass must hide a triangle that was visible before.
    struct PassCase {
        const char* name;
        std::function<VelkSurfaceStatus::Status(Tin&)> run;
        std::function<bool(Tin&, std::uint32_t)> hides;
    };
    // A limit of 8 falls between the 7.07 diagonals on the left and the sides of 20 on the right,
    // so it separates the two groups. The stored 100 exceeds the longest side of about 20.6, so
    // the negative argument must hide nothing.
    const PassCase cases[] = {
        {"side length 8 hides the triangles with a side of 8 or more",
         [](Tin& t) { return t.processTrianglesForMaximumSideLength(8.0); },
         [](Tin& t, std::uint32_t tri) { return longestPlanSide(t, tri) >= 8.0; }},
        {"a negative side length runs with the stored 100",
         [](Tin& t) { return t.processTrianglesForMaximumSideLength(-1.0); },
         [](Tin&, std::uint32_t) { return false; }},
        {"angle 0.1 peels every triangle off the border",
         [](Tin& t) { return t.processTrianglesForMaximumAngleFaceToBorder(0.1); },
         [](Tin&, std::uint32_t) { return true; }},
        {"angle pi peels nothing", [](Tin& t) { return t.processTrianglesForMaximumAngleFaceToBorder(M_PI); },
         [](Tin&, std::uint32_t) { return false; }},
    };
    for (const PassCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto tin = makeStripTin();
        // The stored limits differ from the arguments of the passes, so an argument left behind by
        // a pass shows up in the getters below.
        tin->setMaximumTriangleSideLength(100.0);
        tin->setMaxAdjacentTinLinesAngle(1.0);
        const auto options = tin->getGeneralOptions();
        // Both option bits must be off at first; otherwise the test couldn't tell that a pass
        // works without them and doesn't leave them switched on.
        ASSERT_EQ(options & (Tin::kApplyMaximumTriangleSideLength | Tin::kApplyMaximumAngleFaceToBorder), 0u);
        const std::vector<bool> before = hiddenTriangles(*tin);

        EXPECT_EQ(c.run(*tin), VelkSurfaceStatus::kOk);
        const std::vector<bool> after = hiddenTriangles(*tin);
        // Triangles hidden before must stay hidden, and among the visible ones exactly those
        // picked by hides may change.
        for (std::uint32_t tri = 0; tri < before.size(); ++tri)
            EXPECT_EQ(after[tri], before[tri] || c.hides(*tin, tri)) << "triangle " << tri;
        EXPECT_EQ(tin->getGeneralOptions(), options);
        EXPECT_EQ(tin->getMaximumTriangleSideLength(), 100.0);
        EXPECT_EQ(tin->getMaxAdjacentTinLinesAngle(), 1.0);
    }
}

TEST(TinExports, ModifyPointSetsTheElevationAndKeepsTheRangeInStep)
{
    // The strip's z runs from 0 at (0, 0) to 8 at (30, 5), the only point that high.
    struct ModifyCase {
        const char* name;
        std::function<VelkSurfaceStatus::Status(Tin&)> run;
        VelkSurfaceStatus::Status status;
        double x, y, z; // the point that must carry z afterwards
        // Elevation range expected after the call; x and y of the range are the same in each case.
        double minZ, maxZ;
    };
    // The relative drop starts from 0.5 + 5 = 5.5 and ends at 5.5 - 10 = -4.5. The position (5.4,
    // 0.3) is 0.5 away from (5, 0), inside the search distance, while (20, 2.5) is about 10.3 from
    // the nearest vertex. The two failing cases name (10, 0), whose z = 1 must be untouched.
    const ModifyCase cases[] = {
        {"a relative change of 0 changes nothing", [](Tin& t) { return t.modifyPoint(pointAt(t, 5, 0), 0.0, true); },
         VelkSurfaceStatus::kOk, 5, 0, 0.5, 0, 8},
        {"raising above the maximum widens the range",
         [](Tin& t) { return t.modifyPoint(pointAt(t, 5, 0), 12.0, false); }, VelkSurfaceStatus::kOk, 5, 0, 12, 0, 12},
        {"lowering the only highest point keeps the maximum the range points carry",
         [](Tin& t) { return t.modifyPoint(pointAt(t, 30, 5), 1.0, false); }, VelkSurfaceStatus::kOk, 30, 5, 1, 0, 8},
        {"a relative drop below the minimum widens the range",
         [](Tin& t) { return t.modifyPoint(pointAt(t, 5, 5), -10.0, true); }, VelkSurfaceStatus::kOk, 5, 5, -4.5, -4.5,
         8},
        {"at (x, y) finds the vertex within 1.0", [](Tin& t) { return t.modifyPointAtXY(5.4, 0.3, 3.0, false); },
         VelkSurfaceStatus::kOk, 5, 0, 3, 0, 8},
        {"at (x, y) far from every vertex gives the search's status",
         [](Tin& t) { return t.modifyPointAtXY(20.0, 2.5, 3.0, false); }, VelkSurfaceStatus::kNoPointFound, 10, 0, 1, 0,
         8},
        {"an index without a record", [](Tin& t) { return t.modifyPoint(pointRecords(t), 3.0, false); },
         VelkSurfaceStatus::kInvalidPoint, 10, 0, 1, 0, 8},
    };
    for (const ModifyCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto tin = makeStripTin();
        // Taken before the edit, because the call with an index past the end must not create the
        // missing record.
        const std::uint32_t records = pointRecords(*tin);
        EXPECT_EQ(c.run(*tin), c.status);
        // Exact comparison is fine here: 0.5, -4.5 and the whole numbers have exact binary forms.
        EXPECT_EQ(tin->getPoint3d(pointAt(*tin, c.x, c.y)).z, c.z);
        KoGePoint3d lo, hi;
        tin->getUserDataRange(&lo, &hi);
        EXPECT_EQ(lo, KoGePoint3d(0, 0, c.minZ)) << "x and y never change";
        EXPECT_EQ(hi, KoGePoint3d(30, 5, c.maxZ));
        EXPECT_EQ(pointRecords(*tin), records);
    }
}

// Follows the four range points through widening, setting and replacing. Reading the corners
// through the indices fetched at the start shows that the first two move the existing points,
// while setRangePoints swaps in other records.
TEST(TinExports, RangeUpkeepWidensSetsAndSortsTheRangePoints)
{
    Tin tin(nullptr, nullptr, true);
    std::uint32_t r[4];
    tin.getRangePoints(&r[0], &r[1], &r[2], &r[3]);
    // Reads the coordinates anew at each call, in the order lower-left, lower-right, upper-right,
    // upper-left.
    const auto corners = [&] {
        std::vector<KoGePoint3d> at;
        for (const std::uint32_t p : r) at.push_back(tin.getPoint3d(p));
        return at;
    };
    bool grew = false;
    tin.updateRange(10, 20, 5, &grew);
    EXPECT_TRUE(grew);
    // The first position gets a margin of 100 on each side: x from 10 - 100 = -90 to 10 + 100 =
    // 110, y from 20 - 100 = -80 to 20 + 100 = 120. The elevation gets no margin.
    const std::vector<KoGePoint3d> widened = {{-90, -80, 5}, {110, -80, 5}, {110, 120, 5}, {-90, 120, 5}};
    EXPECT_EQ(corners(), widened);
    // The last two values are finite but beyond 1e15, so a check for infinities and NaN alone
    // would let them in.
    for (const KoGePoint3d& bad :
         {KoGePoint3d(NAN, 0, 0), KoGePoint3d(kInf, 0, 0), KoGePoint3d(0, -kInf, 0), KoGePoint3d(0, 0, kInf),
          KoGePoint3d(2e15, 0, 0), KoGePoint3d(0, -1e300, 0)}) {
        // Starts as true so that the expectation also proves that a rejected call writes the flag.
        grew = true;
        tin.updateRange(bad.x, bad.y, bad.z, &grew);
        EXPECT_FALSE(grew);
        tin.setRange(bad.x, bad.y, bad.z, 1, 1, 1);
        EXPECT_EQ(corners(), widened) << "a range coordinate not finite or beyond 1e15 changes nothing";
    }
    tin.setRange(0, 0, -1, 10, 20, 3);
    // The margin is again 100 in x and y. The lower two corners carry the minimum z of -1 and the
    // upper two the maximum of 3.
    const std::vector<KoGePoint3d> set = {{-100, -100, -1}, {110, -100, -1}, {110, 120, 3}, {-100, 120, 3}};
    EXPECT_EQ(corners(), set);

    // Four new corner points handed over as upper-right, upper-left, lower-left, lower-right.
    const std::uint32_t first = tin.addPoint(VelkSurfacePoint::kRangePoint, 4);
    const KoGePoint3d at[4] = {{50, 40, 0}, {-50, 40, 0}, {-50, -40, 0}, {50, -40, 0}};
    for (std::uint32_t k = 0; k < 4; ++k) tin.setCoordinates(first + k, at[k].x, at[k].y, at[k].z);
    // Three indices are good and the last is one past the end; a partial update would show in the
    // comparison below.
    tin.setRangePoints(first, first + 1, first + 2, pointRecords(tin), false);
    std::uint32_t got[4];
    tin.getRangePoints(&got[0], &got[1], &got[2], &got[3]);
    EXPECT_EQ(std::vector<std::uint32_t>(got, got + 4), std::vector<std::uint32_t>(r, r + 4))
        << "an index without a record changes nothing";
    tin.setRangePoints(first, first + 1, first + 2, first + 3, false);
    tin.getRangePoints(&got[0], &got[1], &got[2], &got[3]);
    // The call sorts by position: (-50, -40) is first + 2, (50, -40) is first + 3, (50, 40) is
    // first and (-50, 40) is first + 1.
    EXPECT_EQ(std::vector<std::uint32_t>(got, got + 4),
              (std::vector<std::uint32_t>{first + 2, first + 3, first, first + 1}));
}

TEST(TinExports, ExteriorAndExtremePointUpkeep)
{
    auto tin = makeStripTin();
    EXPECT_TRUE(tin->recomputeExteriorTriangles(false, false, false));
    EXPECT_TRUE(tin->recomputeExteriorTriangles(true, true, true)) << "rebuilt even though it was sound";
    EXPECT_TRUE(tin->validate(nullptr, nullptr, nullptr, nullptr));
    // Triangles with a range point as a corner belong to the exterior, so they have to be hidden
    // or outside the network after the rebuild.
    for (std::uint32_t tri = 0; tri < triangleRecords(*tin); ++tri)
        EXPECT_TRUE(!tin->triangleHasRangePoint(tri) || tin->getNotInNetwork(tri) || tin->getDeletedFlag(tri))
            << "exterior triangle " << tri << " is shown";

    // Left: smallest x, ties to the smaller y; bottom: smallest y, ties to the larger x; right:
    // largest x, ties to the larger y; top: largest y, ties to the smaller x.
    const std::uint32_t start = pointAt(*tin, 5, 5);
    // Slots 0 to 3 hold left, bottom, right and top, and slot 4 repeats the left point. The search
    // starts with (5, 5) in each slot, so the slots hold a real point to compare against.
    std::uint32_t all[5] = {start, start, start, start, start};
    for (const auto& [x, y] :
         {std::pair{0.0, 0.0}, {5.0, 0.0}, {10.0, 0.0}, {30.0, 0.0}, {0.0, 5.0}, {10.0, 5.0}, {30.0, 5.0}})
        tin->updateExtremePoints(all, pointAt(*tin, x, y));
    const std::uint32_t left = pointAt(*tin, 0, 0), bottom = pointAt(*tin, 30, 0), right = pointAt(*tin, 30, 5),
                        top = pointAt(*tin, 0, 5);
    // The ties decide here: (0, 0) beats (0, 5) for left, (30, 0) beats (0, 0) for bottom, (30, 5)
    // beats (30, 0) for right, and (0, 5) beats (30, 5) for top.
    EXPECT_EQ(std::vector<std::uint32_t>(all, all + 5), (std::vector<std::uint32_t>{left, bottom, right, top, left}));

    std::uint32_t one[5] = {start, start, start, start, start};
    // Slot 4 is the second copy of slot 0, so updating it must write both to keep the ring closed.
    tin->updateExtremePoint(one, 4, left);
    tin->updateExtremePoint(one, 3, bottom); // not higher: stays
    EXPECT_EQ(std::vector<std::uint32_t>(one, one + 5), (std::vector<std::uint32_t>{left, start, start, start, left}));
}

// Separates emptying the triangles from emptying the points: the first leaves the point records in
// place but without an owner triangle, and only the value for all types removes the records too.
TEST(TinExports, EmptyingTrianglesKeepsThePointsOutsideTheNetwork)
{
    auto tin = makeStripTin();
    const std::uint32_t points = pointRecords(*tin), corner = pointAt(*tin, 0, 0);
    tin->emptyPoints(VelkSurfacePoint::kAddedPoint);
    EXPECT_EQ(triangleRecords(*tin), 0u);
    EXPECT_EQ(pointRecords(*tin), points) << "any other type than all empties only the triangles";

    tin = makeStripTin();
    tin->emptyTriangles();
    EXPECT_EQ(triangleRecords(*tin), 0u);
    EXPECT_EQ(pointRecords(*tin), points);
    // The index was looked up in the first strip; using it here relies on equal input giving equal
    // numbering.
    EXPECT_EQ(tin->getOwnerTriangle(corner), kNoIndex);

    // The value with all bits set stands for all point types, so the range points go as well.
    tin->emptyPoints(static_cast<VelkSurfacePoint::VelkSurfacePointType>(0xFFFFFFFF));
    EXPECT_EQ(pointRecords(*tin), 0u);
    // Starts at 0, so kNoIndex below must have been written by the call and isn't a leftover.
    std::uint32_t ll = 0;
    tin->getRangePoints(&ll, nullptr, nullptr, nullptr);
    EXPECT_EQ(ll, kNoIndex);
}

TEST(TinExports, SettersReadBackThroughTheGetters)
{
    Tin tin(nullptr, nullptr, false);
    const std::uint32_t p = tin.addPoint(VelkSurfacePoint::kAddedPoint, 2);
    const std::uint32_t t0 = tin.addTriangle(3), t1 = t0 + 1, t2 = t0 + 2;
    // The slots start at 7, which is neither kNoIndex nor one of the three triangles, so a slot
    // the getter doesn't write is noticed.
    const auto neighbors = [&](std::uint32_t tri) {
        std::uint32_t n[3] = {7, 7, 7};
        tin.getNeighbors(tri, &n[0], &n[1], &n[2]);
        return std::vector<std::uint32_t>(n, n + 3);
    };
    const auto removed = [&] {
        std::uint32_t count = 0;
        tin.getNumberOfPoints(0xFFFFFFFF, nullptr, nullptr, &count);
        return count;
    };

    // Setting the flag twice and then clearing it checks two rules at once: the removed count
    // rises by one only, and the clear is ignored.
    tin.setPointDeletedFlag(p, true);
    tin.setPointDeletedFlag(p, true);
    tin.setPointDeletedFlag(p, false);
    EXPECT_TRUE(tin.getPointDeletedFlag(p)) << "a deleted point is never undeleted";
    EXPECT_FALSE(tin.getPointDeletedFlag(p + 1));
    EXPECT_EQ(removed(), 1u) << "counted once";

    EXPECT_TRUE(tin.getNotInNetwork(t0) && tin.getNotInNetwork(t1));
    // One call links both sides: edge 1 of t0 points to t1, and edge 2 of t1 points back to t0.
    tin.setNeighbors(t0, Tin::kTriangleEdge1, t1, Tin::kTriangleEdge2);
    EXPECT_EQ(neighbors(t0), (std::vector<std::uint32_t>{kNoIndex, t1, kNoIndex}));
    EXPECT_EQ(neighbors(t1), (std::vector<std::uint32_t>{kNoIndex, kNoIndex, t0}));
    EXPECT_FALSE(tin.getNotInNetwork(t0) || tin.getNotInNetwork(t1)) << "a linked triangle joins the network";
    // With no edge given for t2, just the side of t0 is written, which allows a one-way link.
    tin.setNeighbors(t2, Tin::kNoTriangleEdge, t0, Tin::kTriangleEdge0);
    EXPECT_EQ(neighbors(t0), (std::vector<std::uint32_t>{t2, t1, kNoIndex}));
    EXPECT_EQ(neighbors(t2), (std::vector<std::uint32_t>{kNoIndex, kNoIndex, kNoIndex})) << "edge 3: one side only";
    // kNoIndex as the second triangle clears the link on edge 1 of t0 and leaves its link to t2
    // alone.
    tin.setNeighbors(t0, Tin::kTriangleEdge1, kNoIndex, Tin::kTriangleEdge0);
    EXPECT_EQ(neighbors(t0), (std::vector<std::uint32_t>{t2, kNoIndex, kNoIndex}));

    tin.setNotInNetwork(t2, true);
    EXPECT_TRUE(tin.getNotInNetwork(t2));
    tin.setNotInNetwork(t2, false);
    EXPECT_FALSE(tin.getNotInNetwork(t2));

    // A triangle has no data block until the first setTriangleData, and the getter reports that as
    // null without creating one.
    EXPECT_EQ(tin.getTriangleDataNoRef(t1), nullptr);
    const unsigned char bytes[64] = {9};
    tin.setTriangleData(t1, bytes);
    ASSERT_NE(tin.getTriangleDataNoRef(t1), nullptr);
    // Both getters must return the same address, not two blocks with equal content.
    EXPECT_EQ(tin.getTriangleDataNoRef(t1), tin.getTriangleDataRef(t1));
    EXPECT_EQ(tin.getTriangleDataNoRef(t1)[0], 9);
}

// Walks the mesh in four ways: along the border, across each half-edge, around a vertex, and by
// locating a position. Each walk is checked against another export that must agree with it.
TEST(TinExports, NavigationAndLocationOnTheStrip)
{
    auto tin = makeStripTin();
    std::uint32_t r[4];
    tin->getRangePoints(&r[0], &r[1], &r[2], &r[3]);

    // The hull of the network runs r0 -> r1 -> r2 -> r3: the border edge ending at ri starts at r(i-1).
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // The owner triangle is only the starting place; the call takes tri and edge by reference
        // and leaves them at the border edge it found.
        std::uint32_t tri = tin->getOwnerTriangle(r[i]), next = 0, a = 0, b = 0;
        Tin::VelkSurfaceTinTriangleEdge edge = Tin::kNoTriangleEdge;
        // (i + 3) % 4 is the corner before i, so corner 0 is reached from corner 3. The result
        // comes back twice, as the return value and in next.
        EXPECT_EQ(tin->findNextBoundaryEdge(r[i], tri, edge, next), r[(i + 3) % 4]);
        EXPECT_EQ(next, r[(i + 3) % 4]);
        tin->endPointsOfEdge(tri, edge, a, b);
        EXPECT_EQ(a, r[(i + 3) % 4]);
        EXPECT_EQ(b, r[i]);
        // A border edge has nothing on its other side, which shows as kNoIndex.
        EXPECT_EQ(tin->getNeighborTriangleFromEdge(tri, edge), kNoIndex);
    }

    // Every half-edge: the opposite runs the other way and leads back; an open edge is its own.
    for (std::uint32_t tri = 0; tri < triangleRecords(*tin); ++tri)
        for (const auto e : {Tin::kTriangleEdge0, Tin::kTriangleEdge1, Tin::kTriangleEdge2}) {
            if (tin->getNotInNetwork(tri)) continue;
            const Tin::VelkSurfaceTinEdge he{tri, e};
            const Tin::VelkSurfaceTinEdge op = tin->getOppositeHalfEdge(he);
            // Taking the opposite twice must return to the start. An open edge is its own
            // opposite, so this holds for it too.
            const Tin::VelkSurfaceTinEdge back = tin->getOppositeHalfEdge(op);
            EXPECT_EQ(back.triangle, tri);
            EXPECT_EQ(back.edge, e);
            // The direction test below needs two different triangles, so open edges end here.
            if (op.triangle == tri) continue;
            std::uint32_t a, b, c, d;
            tin->endPointsOfEdge(tri, e, a, b);
            tin->endPointsOfEdge(op.triangle, static_cast<Tin::VelkSurfaceTinTriangleEdge>(op.edge), c, d);
            // Neighbouring triangles run along a shared edge in opposite directions, so the start
            // of one is the end of the other.
            EXPECT_EQ(std::pair(a, b), std::pair(d, c)) << "triangle " << tri << " edge " << e;
        }

    // The half-edges leaving a vertex: one per triangle around it, each starting at the vertex.
    const std::uint32_t v = pointAt(*tin, 5, 5);
    // State for the callback, which can't capture because it travels as a plain function with a
    // void pointer.
    struct Walk {
        Tin* tin;
        std::uint32_t vertex;
        std::vector<std::uint32_t> triangles;
        bool startAtVertex = true;
    } walk{tin.get(), v, {}};
    EXPECT_TRUE(tin->enumEdgesAtPoint(
        v,
        [](Tin::VelkSurfaceTinEdge he, void* data) {
            auto& w = *static_cast<Walk*>(data);
            std::uint32_t a, b;
            w.tin->endPointsOfEdge(he.triangle, static_cast<Tin::VelkSurfaceTinTriangleEdge>(he.edge), a, b);
            // Combined with the earlier value, so one half-edge that starts elsewhere keeps the
            // flag false for good.
            w.startAtVertex = w.startAtVertex && a == w.vertex;
            w.triangles.push_back(he.triangle);
            return true;
        },
        &walk, Tin::kCounterClockwise));
    std::vector<std::uint32_t> star;
    ASSERT_EQ(tin->findTrianglesAtPoint(v, star), VelkSurfaceStatus::kOk);
    // Comparing the vectors demands the same order and the same first triangle, not just the same
    // set.
    EXPECT_EQ(walk.triangles, star);
    EXPECT_TRUE(walk.startAtVertex);
    // A callback that returns false ends the walk, and the enumeration passes that false on to its
    // caller.
    EXPECT_FALSE(tin->enumEdgesAtPoint(
        v, [](Tin::VelkSurfaceTinEdge, void*) { return false; }, nullptr, Tin::kClockwise));

    // The point form of the location names the same triangle and hands its corners out.
    std::uint32_t byWalk = kNoIndex, byPoint = kNoIndex;
    KoGePoint3d corners[3], expected[3];
    // Either diagonal of the right-hand rectangle passes through (20, 2.5), so (20, 1) lies inside
    // one triangle, clear of its edges, and the answer is unique.
    ASSERT_EQ(tin->findTriangleAtXY(20, 1, &byWalk, nullptr, nullptr, kNoIndex), VelkSurfaceStatus::kOk);
    ASSERT_EQ(tin->findTriangleAtXY(20, 1, &byPoint, corners), VelkSurfaceStatus::kOk);
    EXPECT_EQ(byPoint, byWalk);
    tin->getPoints(byWalk, expected);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(corners[k], expected[k]);
    // Both outputs may be null when just the status matters.
    EXPECT_EQ(tin->findTriangleAtXY(20, 1, nullptr, nullptr), VelkSurfaceStatus::kOk);
}

// The vectors run around the triangle: p1 - p0, p2 - p1 and p0 - p2. For x that gives 4 - 1 = 3,
// -2 - 4 = -6 and 1 - (-2) = 3, which add up to 0 as in a closed ring.
TEST(TinExports, EdgeVectorsOfThreePoints)
{
    const KoGePoint3d p0(1, 2, 3), p1(4, 6, 3), p2(-2, 5, 9);
    KoGeVector2d a, b, c;
    Tin::getVectors2d(p0, p1, p2, &a, &b, &c);
    EXPECT_EQ(a, KoGeVector2d(3, 4));
    EXPECT_EQ(b, KoGeVector2d(-6, -1));
    EXPECT_EQ(c, KoGeVector2d(3, -3));
    KoGeVector3d a3, b3, c3;
    Tin::getVectors3d(p0, p1, p2, &a3, &b3, &c3);
    EXPECT_EQ(a3, KoGeVector3d(3, 4, 0));
    EXPECT_EQ(b3, KoGeVector3d(-6, -1, 6));
    EXPECT_EQ(c3, KoGeVector3d(3, -3, -6));
    // Outputs may be null one by one or all together; these two calls only have to return.
    Tin::getVectors2d(p0, p1, p2, nullptr, &b, nullptr);
    Tin::getVectors3d(p0, p1, p2, nullptr, nullptr, nullptr);
}

TEST(TinExports, IndicesWithoutRecordsGiveTheFailureResultAndGrowNothing)
{
    // Each probe is handed the first point and triangle index past the records and says whether
    // the failure result came back.
    struct Probe {
        const char* name;
        std::function<bool(Tin&, std::uint32_t point, std::uint32_t tri)> failed;
    };
    const Probe probes[] = {
        {"modifyPoint", [](Tin& t, std::uint32_t p,
                           std::uint32_t) { return t.modifyPoint(p, 1.0, false) == VelkSurfaceStatus::kInvalidPoint; }},
        {"split at a point without a record",
         [](Tin& t, std::uint32_t p, std::uint32_t) {
             return t.addTrianglesForPointsSpotOnEdge(p, 0, Tin::kTriangleEdge0, true, true) ==
                    VelkSurfaceStatus::kInvalidPoint;
         }},
        {"split at a vertex of the network",
         [](Tin& t, std::uint32_t, std::uint32_t) {
             // A point that is already a vertex has a record, yet it can't split an edge, so it
             // gets the same status as a missing one.
             return t.addTrianglesForPointsSpotOnEdge(pointAt(t, 5, 5), 0, Tin::kTriangleEdge0, true, true) ==
                    VelkSurfaceStatus::kInvalidPoint;
         }},
        {"split of a triangle without a record",
         [](Tin& t, std::uint32_t, std::uint32_t tri) {
             // The point has to be valid so that the missing triangle is what fails. This is the
             // extra record the final check allows for.
             const std::uint32_t fresh = t.addPoint(VelkSurfacePoint::kAddedPoint, 1);
             return t.addTrianglesForPointsSpotOnEdge(fresh, tri, Tin::kTriangleEdge0, true, true) ==
                    VelkSurfaceStatus::kFailed;
         }},
        {"setRangePoints",
         [](Tin& t, std::uint32_t p, std::uint32_t) {
             std::uint32_t before[4], after[4];
             t.getRangePoints(&before[0], &before[1], &before[2], &before[3]);
             // Just the first index is bad; the other three are the current ones, and none of the
             // four may change.
             t.setRangePoints(p, before[1], before[2], before[3], true);
             t.getRangePoints(&after[0], &after[1], &after[2], &after[3]);
             return std::equal(before, before + 4, after);
         }},
        {"updateExtremePoint",
         [](Tin& t, std::uint32_t p, std::uint32_t) {
             const std::uint32_t q = pointAt(t, 5, 5), left = pointAt(t, 0, 0);
             // q is a valid holder that (0, 0) would replace as the left point, while holderless
             // has slots whose current point has no record to compare with.
             std::uint32_t e[5] = {q, q, q, q, q}, holderless[5] = {p, p, p, p, p};
             // The five calls try, in turn, a new point without a record, slots 5 and -1 outside 0
             // to 4, a holder without a record, and a null array.
             t.updateExtremePoint(e, 0, p);
             t.updateExtremePoint(e, 5, left);
             t.updateExtremePoint(e, -1, left);
             t.updateExtremePoint(holderless, 0, left);
             t.updateExtremePoint(nullptr, 0, left);
             return e[0] == q && e[4] == q && holderless[0] == p;
         }},
        {"updateExtremePoints",
         [](Tin& t, std::uint32_t p, std::uint32_t) {
             const std::uint32_t q = pointAt(t, 5, 5);
             // One bad holder in slot 2 is enough to refuse the whole update: slot 0 stays at q
             // although (0, 0) lies further left.
             std::uint32_t e[5] = {q, q, q, q, q}, holderless[5] = {q, q, p, q, q};
             t.updateExtremePoints(e, p);
             t.updateExtremePoints(holderless, pointAt(t, 0, 0));
             t.updateExtremePoints(nullptr, q);
             return std::count(e, e + 5, q) == 5 && holderless[0] == q;
         }},
        {"triangulateExteriorRegion",
         [](Tin& t, std::uint32_t p, std::uint32_t) {
             const std::uint32_t q = pointAt(t, 5, 5);
             // The missing point is tried in the first and in the last place, with valid points in
             // the others.
             return !t.triangulateExteriorRegion(p, q, q, q) && !t.triangulateExteriorRegion(q, q, q, p);
         }},
        {"findNextBoundaryEdge",
         [](Tin& t, std::uint32_t p, std::uint32_t tri) {
             // farTri is a copy because the call takes the triangle by reference; comparing it
             // with tri afterwards shows that it wasn't moved.
             std::uint32_t start = 0, next = 0, farTri = tri;
             Tin::VelkSurfaceTinTriangleEdge edge = Tin::kTriangleEdge0;
             const bool badPoint = t.findNextBoundaryEdge(p, start, edge, next) == kNoIndex && next == kNoIndex &&
                                   edge == Tin::kNoTriangleEdge && start == 0;
             // The first call left kNoTriangleEdge here, so it is reset to let the second
             // expectation prove its own write.
             edge = Tin::kTriangleEdge0;
             const bool badTri = t.findNextBoundaryEdge(pointAt(t, 5, 5), farTri, edge, next) == kNoIndex &&
                                 edge == Tin::kNoTriangleEdge && farTri == tri;
             return badPoint && badTri;
         }},
        {"getOppositeHalfEdge",
         [](Tin& t, std::uint32_t, std::uint32_t tri) {
             const Tin::VelkSurfaceTinEdge far = t.getOppositeHalfEdge({tri, 0});
             // Edge 3 means no edge, so here the triangle is valid and the edge is at fault; both
             // kinds of error give the same pair.
             const Tin::VelkSurfaceTinEdge noEdge = t.getOppositeHalfEdge({0, 3});
             return far.triangle == kNoIndex && far.edge == 3 && noEdge.triangle == kNoIndex && noEdge.edge == 3;
         }},
        {"setPointDeletedFlag",
         [](Tin& t, std::uint32_t p, std::uint32_t) {
             t.setPointDeletedFlag(p, true);
             return !t.getPointDeletedFlag(p);
         }},
        {"setNeighbors",
         [](Tin& t, std::uint32_t, std::uint32_t tri) {
             std::uint32_t before = 0, after = 0;
             t.getNeighbors(0, &before, nullptr, nullptr);
             // The missing triangle is tried on each side of the link, and neither call may touch
             // edge 0 of triangle 0.
             t.setNeighbors(tri, Tin::kTriangleEdge0, 0, Tin::kTriangleEdge0);
             t.setNeighbors(0, Tin::kTriangleEdge0, tri, Tin::kTriangleEdge0);
             t.getNeighbors(0, &after, nullptr, nullptr);
             return before == after;
         }},
        {"setNotInNetwork",
         [](Tin& t, std::uint32_t, std::uint32_t tri) {
             t.setNotInNetwork(tri, false);
             // A triangle without a record reads as not in the network, even right after the
             // attempt to put it there.
             return t.getNotInNetwork(tri);
         }},
        {"getTriangleDataNoRef",
         [](Tin& t, std::uint32_t, std::uint32_t tri) { return t.getTriangleDataNoRef(tri) == nullptr; }},
        {"enumEdgesAtPoint",
         [](Tin& t, std::uint32_t p, std::uint32_t) {
             int calls = 0;
             // The result is true here although there is nothing to visit: false is kept for a
             // callback that stops the walk. The count shows that the callback never ran.
             const bool result = t.enumEdgesAtPoint(
                 p, [](Tin::VelkSurfaceTinEdge, void* n) { return ++*static_cast<int*>(n), true; }, &calls,
                 Tin::kCounterClockwise);
             return result && calls == 0;
         }},
    };
    for (const Probe& probe : probes) {
        SCOPED_TRACE(probe.name);
        // Each probe gets its own strip, so an edit by one can't hide or cause a failure in the
        // next.
        auto tin = makeStripTin();
        const std::uint32_t points = pointRecords(*tin), triangles = triangleRecords(*tin);
        const bool failed = probe.failed(*tin, points, triangles);
        EXPECT_TRUE(failed);
        EXPECT_LE(pointRecords(*tin), points + 1) << "at most the probe's own new point";
        EXPECT_EQ(triangleRecords(*tin), triangles);
        // The refused calls must also leave the mesh consistent, not just the totals unchanged.
        EXPECT_TRUE(tin->validate(nullptr, nullptr, nullptr, nullptr));
    }
}

TEST(TinExports, SimplifiersRemoveNothingUntilTheirAlgorithmsLand)
{
    auto tin = makeStripTin();
    const std::uint32_t points = pointRecords(*tin);
    // An empty boundary and one with a single point; neither encloses an area, and both must give
    // the same result.
    KoArray<KoGePoint3d> whole, onePoint;
    onePoint.append(KoGePoint3d(5, 5, 0));
    double unused = 0.0;
    // -7 isn't a possible count, so it tells an output that was never written from one set to 0.
    std::int32_t removed = -7;
    EXPECT_EQ(tin->simplify(static_cast<Tin::SimplifyType>(2), 1, 50.0, 0.0, whole, unused, removed, nullptr),
              VelkSurfaceStatus::kFailed);
    EXPECT_EQ(removed, -7) << "an unknown type builds nothing and writes nothing";
    for (const Tin::SimplifyType type : {Tin::kQuadTreeRandomPoints, Tin::kMultipleChoice})
        for (KoArray<KoGePoint3d>* boundary : {&whole, &onePoint}) {
            // Reset for each run, because the previous one has left 0 behind.
            removed = -7;
            EXPECT_EQ(tin->simplify(type, 3, 50.0, 1.0, *boundary, unused, removed, tin.get()),
                      VelkSurfaceStatus::kFailed);
            // The two known types do write the count even though they report failure, unlike the
            // unknown type above.
            EXPECT_EQ(removed, 0);
        }
    double minimum = 0.0, maximum = 0.0;
    EXPECT_EQ(tin->getQuadricErrorRange(50.0, 1.0, whole, minimum, maximum), VelkSurfaceStatus::kOk);
    // These are the starting values of a search for a minimum and a maximum. With no cost seen
    // they stay inverted, minimum above maximum.
    EXPECT_EQ(minimum, kLargest) << "no collapse cost yet";
    EXPECT_EQ(maximum, -kLargest);
    EXPECT_EQ(pointRecords(*tin), points);
    EXPECT_EQ(tin->getNumberOfSimplifiablePoints(), 0u);
    KoArray<KoGePoint3d> snapped, positions = onePoint;
    // Both outputs start with one entry, so finding them empty afterwards proves that the call
    // clears them.
    snapped.append(KoGePoint3d());
    KoArray<int> codes;
    codes.append(1);
    tin->findSurfacePointsFromProximityPoints(positions, snapped, codes);
    EXPECT_TRUE(snapped.isEmpty() && codes.isEmpty());
}

// Follows one strip through an insertion before tracking, the start of tracking, a change of
// elevation by 0 and a second insertion. The order matters, as each expectation depends on what
// has been recorded since tracking began.
TEST(TinExports, EditTrackingExportsFollowTheTrackedEdits)
{
    auto tin = makeStripTin();
    std::uint32_t added = kNoIndex;
    // Puts a spike of z = 100 in the middle of a strip square. It comes before tracking starts, so
    // it must not appear among the tracked edits later.
    ASSERT_EQ(tin->insertPoint(7.5, 2.5, 100.0, VelkSurfacePoint::kAddedPoint, &added, true, true),
              VelkSurfaceStatus::kOk);
    EXPECT_FALSE(tin->isBorderChanged()) << "false while nothing is tracked";

    tin->startNewBoundingBoxTracking();
    std::unordered_set<std::uint32_t> points, triangles;
    tin->getEffectedPointsInEdit(points);
    tin->getEffectedTrianglesInEdit(triangles);
    // Tracking starts with empty sets: the insertion above isn't recorded after the fact.
    EXPECT_TRUE(points.empty() && triangles.empty());
    EXPECT_FALSE(tin->isBorderChanged());
    EXPECT_FALSE(tin->hasSignificantEditChange());

    // A relative change of 0 keeps z at 100 but still counts as an edit of this point.
    ASSERT_EQ(tin->modifyPoint(added, 0.0, true), VelkSurfaceStatus::kOk);
    tin->getEffectedPointsInEdit(points);
    EXPECT_EQ(points, (std::unordered_set<std::uint32_t>{added})) << "recorded even without a change";
    EXPECT_TRUE(tin->hasSignificantEditChange()) << "z 100 beside neighbours below 9";

    // Every triangle of the strip touches its hidden exterior: any edit changes the border.
    std::uint32_t second = kNoIndex;
    ASSERT_EQ(tin->insertPoint(2.5, 2.5, 1.0, VelkSurfacePoint::kAddedPoint, &second, true, true),
              VelkSurfaceStatus::kOk);
    tin->getEffectedTrianglesInEdit(triangles);
    // The elevation edit recorded a point; an insertion rebuilds triangles as well, so this set
    // must now have entries.
    EXPECT_FALSE(triangles.empty());
    EXPECT_TRUE(tin->isBorderChanged());
}

} // namespace
