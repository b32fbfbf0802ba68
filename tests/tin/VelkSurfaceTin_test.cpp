/*
 * Exercises the TIN handle through its public calls: loading points and features, copying, the
 * snapshot kept beside the live data, callback sets, triangle data and the answers for indices
 * that have no record. Much of the checking is by counting, with enumPoints and enumTriangles
 * handing a counter through their void pointer. The tests share no state, but the steps inside one
 * build on each other, so an expected count depends on the additions before it. A TIN built with
 * range points starts with four of them at indices 0 to 3, and added points follow from index 4.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <random>

#include "VelkSurfaceTin.h"
#include "VelkSurfaceTinCallbackSetter.h"
#include "support/VelkTinHandleProbe.h"

namespace {

// The counter travels through the void pointer because a lambda that captures nothing is what
// converts to a plain function pointer.
std::uint32_t countPoints(VelkSurfaceTin& tin, bool liveOnly)
{
    std::uint32_t n = 0;
    // The comma expression counts first and then yields true, which keeps the enumeration going to
    // the next point.
    tin.enumPoints([](const KoGePoint3d&, void* data) { return ++*static_cast<std::uint32_t*>(data), true; }, &n,
                   0xFFFFFFFF, liveOnly);
    return n;
}

// Looks at removed points too, as liveOnly is false. The sought x and the running count travel
// together in one struct behind the void pointer.
std::uint32_t countAt(VelkSurfaceTin& tin, double x)
{
    struct Count {
        double x;
        std::uint32_t n = 0;
    } c{x};
    tin.enumPoints(
        [](const KoGePoint3d& p, void* data) {
            auto& c = *static_cast<Count*>(data);
            // The comparison adds 0 or 1. Exact equality is enough because the tests look for
            // small whole numbers such as 3.0 and 9.0, which a double holds exactly.
            c.n += p.x == c.x;
            return true;
        },
        &c, 0xFFFFFFFF, false);
    return c.n;
}

// The tests compare this function's address to see whether a callback set survived, so it must
// stay distinct from a null callback.
bool interruptNever(void*)
{
    return false;
}
void percent(VelkSurfaceTin::VelkSurfaceTinTriangulatePhase, double, void*) {}

TEST(TinHandle, ConstructionWithAndWithoutRangePoints)
{
    // Without range points the TIN starts with no point at all, so not even the origin lies within
    // its range.
    VelkSurfaceTin bare(L"ground", L"survey", false);
    EXPECT_STREQ(bare.getName(nullptr), L"ground");
    EXPECT_STREQ(bare.getDescription(nullptr), L"survey");
    EXPECT_EQ(countPoints(bare, false), 0u);
    EXPECT_FALSE(bare.isPointWithinSurfaceRange(0.0, 0.0));
    EXPECT_FALSE(bare.hasSnapshot());

    VelkSurfaceTin ranged(nullptr, nullptr, true);
    std::uint32_t r[4];
    ranged.getRangePoints(&r[0], &r[1], &r[2], &r[3]);
    for (const std::uint32_t p : r) {
        EXPECT_NE(p, kNoIndex);
        EXPECT_TRUE(ranged.isRangePoint(p));
    }
    // Range points are enumerated like other points but are not surface points, hence 4 here and 0
    // on the next line.
    EXPECT_EQ(countPoints(ranged, false), 4u);
    EXPECT_EQ(ranged.getNumberOfSurfacePoints(), 0u);
    EXPECT_EQ(ranged.getGeneralOptions(), VelkSurfaceTin::kDefaultGeneralOptions);
}

TEST(TinHandle, CopiesAndCloneAreIndependent)
{
    VelkSurfaceTin tin(L"a", nullptr, true);
    ASSERT_EQ(tin.addPoint(1, 2, 3, VelkSurfacePoint::kAddedPoint), VelkSurfaceStatus::kOk);
    ASSERT_EQ(tin.createSnapshot(), VelkSurfaceStatus::kOk);
    // The live TIN now has 4 + 2 = 6 points and its snapshot 4 + 1 = 5, so a copy that took the
    // wrong one of the two would show in the count.
    ASSERT_EQ(tin.addPoint(4, 5, 6, VelkSurfacePoint::kAddedPoint), VelkSurfaceStatus::kOk);

    VelkSurfaceTin copy(tin);
    // The caller owns what clone returns. The cast to a reference throws if the clone is of
    // another type, which fails the test.
    std::unique_ptr<VelkSurface> clone(tin.clone());
    auto& cloned = dynamic_cast<VelkSurfaceTin&>(*clone);
    for (VelkSurfaceTin* other : {&copy, &cloned}) {
        EXPECT_EQ(countPoints(*other, false), 6u);
        EXPECT_TRUE(other->hasSnapshot());
        // Each copy grows to seven points. The source still counting six afterwards shows that no
        // point storage is shared.
        other->addPoint(7, 8, 9, VelkSurfacePoint::kAddedPoint);
    }
    EXPECT_EQ(countPoints(tin, false), 6u);

    VelkSurfaceTin assigned(L"b", nullptr, false);
    assigned = tin;
    EXPECT_EQ(countPoints(assigned, false), 6u);
    EXPECT_TRUE(assigned.hasSnapshot());
    EXPECT_STREQ(assigned.getName(nullptr), L"b") << "assignment keeps the target's name";
    // Self-assignment must keep the six points; an operator that dropped its old data before
    // copying would lose them here.
    const VelkSurfaceTin& self = assigned;
    assigned = self;
    EXPECT_EQ(countPoints(assigned, false), 6u);
}

TEST(TinHandle, SnapshotStateMachine)
{
    VelkSurfaceTin tin(L"live", nullptr, true);
    // The two calls differ without a snapshot: restoring reports that there is none, while
    // removing counts as done.
    EXPECT_EQ(tin.restoreSnapshot(), VelkSurfaceStatus::kNoSnapshot);
    EXPECT_EQ(tin.removeSnapshot(), VelkSurfaceStatus::kOk);
    tin.startEditSnapshot(); // no snapshot: nothing happens
    tin.endEditSnapshot();   // no edit in progress: nothing happens
    EXPECT_EQ(countPoints(tin, false), 4u);

    tin.addPoint(1, 1, 1, VelkSurfacePoint::kAddedPoint);
    tin.createSnapshot();
    tin.addPoint(2, 2, 2, VelkSurfacePoint::kAddedPoint);
    tin.createSnapshot(); // replaces the first copy
    // The live TIN has seven points now, the second snapshot six, and the replaced first one had
    // five. The six points found after the restore therefore prove which copy was used.
    tin.addPoint(3, 3, 3, VelkSurfacePoint::kAddedPoint);

    // Restoring takes the snapshot's points but keeps the changed settings, callbacks and name.
    tin.setGeneralOptions(VelkSurfaceTin::kApplyMaximumTriangleSideLength);
    tin.setMaximumTriangleSideLength(42.0);
    tin.setName(L"renamed");
    VelkSurface::VelkSurfaceBuildCallbacks build;
    build.interrupt = &interruptNever;
    tin.setSurfaceBuildCallbacks(&build);
    ASSERT_EQ(tin.restoreSnapshot(), VelkSurfaceStatus::kOk);
    EXPECT_EQ(countPoints(tin, false), 6u);
    EXPECT_EQ(countAt(tin, 3.0), 0u);
    EXPECT_EQ(tin.getGeneralOptions(), VelkSurfaceTin::kApplyMaximumTriangleSideLength);
    EXPECT_EQ(tin.getMaximumTriangleSideLength(), 42.0);
    EXPECT_STREQ(tin.getName(nullptr), L"renamed");
    // Read back into a fresh object, so that the pointer found can only have come from the TIN.
    VelkSurface::VelkSurfaceBuildCallbacks got;
    tin.getSurfaceBuildCallbacks(got);
    EXPECT_EQ(got.interrupt, &interruptNever);
    // A restore copies from the snapshot without using it up, so it can be edited and restored
    // again below.
    EXPECT_TRUE(tin.hasSnapshot());

    // Editing the snapshot leaves the live TIN as it was and keeps the edit in the snapshot.
    tin.startEditSnapshot();
    // While the edit runs the TIN reports no snapshot; endEditSnapshot makes it available again.
    EXPECT_FALSE(tin.hasSnapshot());
    // Between the start and the end of the edit, ordinary calls work on the snapshot's points.
    // This one therefore stays out of the live TIN until the next restore.
    tin.addPoint(9, 9, 9, VelkSurfacePoint::kAddedPoint);
    tin.endEditSnapshot();
    EXPECT_TRUE(tin.hasSnapshot());
    EXPECT_EQ(countAt(tin, 9.0), 0u);
    tin.restoreSnapshot();
    EXPECT_EQ(countAt(tin, 9.0), 1u);
    EXPECT_EQ(tin.removeSnapshot(), VelkSurfaceStatus::kOk);
    EXPECT_EQ(tin.restoreSnapshot(), VelkSurfaceStatus::kNoSnapshot);
}

TEST(TinHandle, CallbackSetterRestoresBothSets)
{
    VelkSurfaceTin tin(nullptr, nullptr, true);
    VelkSurfaceTin::VelkSurfaceTinTriangulateCallbacks mine;
    mine.percentComplete = &percent;
    // Only the address of this variable matters: it shows that the data pointer is saved and put
    // back together with its function.
    int token = 0;
    mine.percentCompleteData = &token;
    tin.setTriangulateCallbacks(&mine);
    VelkSurface::VelkSurfaceBuildCallbacks build;
    build.interrupt = &interruptNever;
    tin.setSurfaceBuildCallbacks(&build);

    VelkSurfaceTin::VelkSurfaceTinTriangulateCallbacks tri;
    VelkSurface::VelkSurfaceBuildCallbacks b;
    {
        // With false the guard begins with both callback sets empty. Its destructor, at the end of
        // the block, puts back the sets it found.
        VelkSurfaceTinCallbackSetter clear(&tin, false);
        tin.getTriangulateCallbacks(tri);
        tin.getSurfaceBuildCallbacks(b);
        EXPECT_EQ(tri.percentComplete, nullptr);
        EXPECT_EQ(b.interrupt, nullptr);
        // Setting one callback through the guard must leave the others as they are, so
        // percentComplete stays null below.
        clear.setBreaklineCrossesPointCallback([](unsigned, unsigned, unsigned, void*) { return true; }, nullptr);
        tin.getTriangulateCallbacks(tri);
        EXPECT_NE(tri.breaklineCrossesPoint, nullptr);
        EXPECT_EQ(tri.percentComplete, nullptr);
    }
    // The guard is gone here, so its own callback must have vanished and the earlier function and
    // data pointers must be back.
    tin.getTriangulateCallbacks(tri);
    tin.getSurfaceBuildCallbacks(b);
    EXPECT_EQ(tri.percentComplete, &percent);
    EXPECT_EQ(tri.percentCompleteData, &token);
    EXPECT_EQ(tri.breaklineCrossesPoint, nullptr);
    EXPECT_EQ(b.interrupt, &interruptNever);

    {
        // A guard that lives across a restore puts its set into the implementation live then.
        tin.createSnapshot();
        // With true the present callbacks stay in force and the guard's draw callback joins them.
        VelkSurfaceTinCallbackSetter keep(&tin, true);
        keep.setDrawCallback([](unsigned, VelkSurfaceTin::VelkSurfaceTinTriangleEdge, bool, void*) {}, nullptr);
        tin.getTriangulateCallbacks(tri);
        EXPECT_EQ(tri.percentComplete, &percent);
        EXPECT_NE(tri.draw, nullptr);
        // A restore carries the current callbacks over, so the draw callback is still set after
        // this line. It is the guard's destructor that takes it off, which the checks after the
        // block rely on.
        tin.restoreSnapshot();
    }
    tin.getTriangulateCallbacks(tri);
    EXPECT_EQ(tri.draw, nullptr);
    EXPECT_EQ(tri.percentComplete, &percent);
    // A null argument clears the whole set.
    tin.setTriangulateCallbacks(nullptr);
    tin.getTriangulateCallbacks(tri);
    EXPECT_EQ(tri.percentComplete, nullptr);
}

TEST(TinHandle, SettingsAndFeatures)
{
    VelkSurfaceTin tin(nullptr, nullptr, false);
    tin.setMaximumTriangleSideLength(5.0);
    // A negative length is ignored, so the 5.0 set before it stays.
    tin.setMaximumTriangleSideLength(-1.0);
    EXPECT_EQ(tin.getMaximumTriangleSideLength(), 5.0);
    tin.setExcludePointsWithElevationsLessThan(-3.0);
    tin.setExcludePointsWithElevationsGreaterThan(300.0);
    EXPECT_EQ(tin.getExcludePointsWithElevationsLessThan(), -3.0);
    EXPECT_EQ(tin.getExcludePointsWithElevationsGreaterThan(), 300.0);
    // The test compares with the version read first, so it does not depend on the number a new TIN
    // starts from.
    const int version = tin.getRenumberingVersion();
    tin.incrRenumberingVersion();
    EXPECT_EQ(tin.getRenumberingVersion(), version + 1);

    // A closed ring of five points stores four, flagged first, last and closed.
    KoArray<KoGePoint3d> ring;
    // The element type of the list is deduced from its first entry, which is why only that one
    // spells out std::pair.
    for (const auto& [x, y] : {std::pair{0.0, 0.0}, {1.0, 0.0}, {1.0, 1.0}, {0.0, 1.0}, {0.0, 0.0}})
        ring.append(KoGePoint3d(x, y, 1.0));
    // The closed argument is false here: the last point repeating the first is what closes the
    // ring, and that repeat is not stored. Five points in give the indices 0 to 3.
    ASSERT_EQ(tin.addFeature(ring, VelkSurfacePoint::kPointType4, false), VelkSurfaceStatus::kOk);
    EXPECT_EQ(countPoints(tin, false), 4u);
    EXPECT_EQ(tin.getPointType(0), VelkSurfacePoint::kPointType4);
    // Index 4 is one past the last stored point, and a missing point has the type kNoIndex.
    EXPECT_EQ(tin.getPointType(4), kNoIndex);
    KoArray<KoGePoint3d> open;
    open.append(KoGePoint3d(5, 5, 5));
    open.append(KoGePoint3d(6, 5, 5));
    // An open feature stores each of its points, here at indices 4 and 5. Index 5 thus has x = 6,
    // and index 6 does not exist.
    ASSERT_EQ(tin.addFeature(open, VelkSurfacePoint::kAddedPoint, false), VelkSurfaceStatus::kOk);
    double x = 0, y = 0, z = 0;
    EXPECT_TRUE(tin.getCoordinates(5, x, y, z));
    EXPECT_EQ(x, 6.0);
    EXPECT_FALSE(tin.getCoordinates(6, x, y, z));
    EXPECT_FALSE(tin.getDeletedFlag(12345));
    EXPECT_EQ(tin.getOwnerTriangle(12345), kNoIndex);
}

TEST(TinHandle, FeaturesOfNoPointOrOnePoint)
{
    // No point is refused and stores nothing; one point is a feature of one record, its first and
    // last point at once, closed only when asked. The range points before it keep their flags.
    constexpr std::uint32_t kEnds = VelkSurfaceTinPoint::kFeatureStart | VelkSurfaceTinPoint::kFeatureEnd;
    // Masks out the three feature bits, so that other bits in a record's flags do not disturb the
    // comparison.
    constexpr std::uint32_t kFeatureBits = kEnds | VelkSurfaceTinPoint::kFeatureClosed;
    struct FeatureCase {
        const char* name;
        std::vector<KoGePoint3d> points;
        bool closed;
        VelkSurfaceStatus::Status status;
        std::uint32_t stored, flags;
    };
    const FeatureCase cases[] = {
        {"no point", {}, true, VelkSurfaceStatus::kFailed, 0, 0},
        {"one point", {{3, 4, 5}}, false, VelkSurfaceStatus::kOk, 1, kEnds},
        {"one point closed by the argument",
         {{3, 4, 5}},
         true,
         VelkSurfaceStatus::kOk,
         1,
         kEnds | VelkSurfaceTinPoint::kFeatureClosed},
    };
    for (const FeatureCase& c : cases) {
        SCOPED_TRACE(c.name);
        VelkTinHandleProbe tin(nullptr, nullptr, true);
        // Kept by value, since a pointer would show the record as it is after the call. Index 3 is
        // the last range point, right before the feature's first point, where a wrongly placed end
        // flag would land.
        const VelkSurfaceTinPoint lastRange = *tin.live().pointRecord(3);
        KoArray<KoGePoint3d> points;
        for (const KoGePoint3d& p : c.points) points.append(p);
        EXPECT_EQ(tin.addFeature(points, VelkSurfacePoint::kPointType4, c.closed), c.status);
        EXPECT_EQ(countPoints(tin, false), 4u + c.stored);
        EXPECT_EQ(tin.live().pointRecord(3)->m_flags, lastRange.m_flags);
        // The refused feature stored nothing, so there is no record 4 to read.
        if (c.stored == 0) continue;
        EXPECT_EQ(tin.live().pointRecord(4)->m_flags & kFeatureBits, c.flags);
        EXPECT_EQ(tin.getPoint3d(4), c.points[0]);
    }
}

TEST(TinHandle, TriangleDataAndIndicesWithoutRecords)
{
    VelkSurfaceTin tin(nullptr, nullptr, true);
    // Adds two triangles with consecutive indices and returns the first. The second never gets
    // data, which the check on tri + 1 uses.
    const std::uint32_t tri = tin.addTriangle(2);
    ASSERT_NE(tri, kNoIndex);
    unsigned char in[64], out[64];
    // The largest value is 63 * 3 = 189, so each one fits in a byte without wrapping.
    for (int k = 0; k < 64; ++k) in[k] = static_cast<unsigned char>(k * 3);
    // A triangle that exists but has had no data set answers false.
    EXPECT_FALSE(tin.getTriangleData(tri, out));
    tin.setTriangleData(tri, in);
    ASSERT_TRUE(tin.getTriangleData(tri, out));
    EXPECT_EQ(std::memcmp(in, out, 64), 0);
    // This byte was 0 at first, so reading 200 back shows that the second call replaced the stored
    // data.
    in[0] = 200;
    tin.setTriangleData(tri, in); // replaces the record in place
    ASSERT_TRUE(tin.getTriangleData(tri, out));
    EXPECT_EQ(out[0], 200);
    EXPECT_EQ(tin.getTriangleDataRef(tri + 1), nullptr);
    EXPECT_FALSE(tin.getTriangleData(tri, nullptr));

    // Host indices past the records give the neutral answers and grow nothing.
    const std::uint32_t far = 1u << 30;
    tin.setTriangleData(far, in);
    EXPECT_EQ(tin.getTriangleDataRef(far), nullptr);
    EXPECT_EQ(tin.getNeighborTriangleFromEdge(far, VelkSurfaceTin::kTriangleEdge0), kNoIndex);
    EXPECT_FALSE(tin.getEdgeLockedFlag(far, VelkSurfaceTin::kTriangleEdge0));
    EXPECT_FALSE(tin.pointIsVisible(far));
    std::vector<std::uint32_t> around;
    EXPECT_EQ(tin.findTrianglesAtPoint(far, around), VelkSurfaceStatus::kInvalidPoint);
    // The triangle is passed by reference and starts out as one that does not exist, so there is
    // nothing to step on from.
    std::uint32_t t = far;
    EXPECT_EQ(tin.nextTriangleAtPoint(0, t, VelkSurfaceTin::kCounterClockwise), kNoIndex);
    // These setters return nothing to check. That they added no records shows in the total of four
    // points at the end.
    tin.setCoordinates(far, 1, 2, 3);
    tin.setElevation(far, 3);
    tin.setPoints(far, 0, 1, 2);
    tin.setProcessedFlag(far, true);
    // The neutral answer is true here, unlike the flag queries above: a point without a record is
    // not in the network.
    EXPECT_TRUE(tin.getNotInNetwork(far));
    EXPECT_EQ(tin.findPointFromPointIndex(far, VelkSurfaceTin::kTrianglePoint0), kNoIndex);
    std::uint32_t total = 0;
    // Null is passed for the counts that are not wanted.
    tin.getNumberOfPoints(0xFFFFFFFF, &total, nullptr, nullptr);
    EXPECT_EQ(total, 4u);
}

TEST(TinHandle, LoadedTinAndAnEditedSnapshot)
{
    // The fixed seed makes the generator give the same sequence on each run, so a failure can be
    // repeated.
    std::mt19937 gen(17);
    std::uniform_real_distribution<double> u(0.0, 500.0);
    KoArray<KoGePoint3d> points;
    for (int k = 0; k < 1000; ++k) points.append(KoGePoint3d(u(gen), u(gen), u(gen) / 10.0));
    points.append(points[10]); // a repeated survey point merges into the first
    VelkSurfaceTin tin(L"loaded", nullptr, true);
    std::vector<std::uint32_t> newIndices;
    ASSERT_EQ(tin.addPointArray(points, VelkSurfacePoint::kAddedPoint, &newIndices), VelkSurfaceStatus::kOk);
    ASSERT_EQ(newIndices.size(), 1001u);
    EXPECT_EQ(newIndices[1000], newIndices[10]);
    // With the four range points as the outer square there are 1004 distinct vertices, and a
    // triangulation with four border points has 2 * 1004 - 2 - 4 = 2002 triangles.
    EXPECT_EQ(tin.getNumberOfSurfaceTriangles(), 2u * 1000u + 2u);
    EXPECT_EQ(tin.getNumberOfSurfacePoints(), 1000u) << "the merged duplicate is no surface point";
    EXPECT_TRUE(tin.validate(nullptr, nullptr, nullptr, nullptr));
    // Points and triangles have separate processed flags, each with its own call to clear them.
    tin.setPointProcessedFlag(5, true);
    tin.setProcessedFlag(7, true);
    EXPECT_TRUE(tin.getPointProcessedFlag(5) && tin.getProcessedFlag(7));
    tin.clearProcessedFlagPoints();
    tin.clearProcessedFlagTriangles();
    EXPECT_FALSE(tin.getPointProcessedFlag(5) || tin.getProcessedFlag(7));
    double z = 0.0;
    // At a survey point the surface passes through the point itself, so its own z is expected up
    // to rounding.
    ASSERT_EQ(tin.findElevationAtXY(points[3].x, points[3].y, &z, false), VelkSurfaceStatus::kOk);
    EXPECT_NEAR(z, points[3].z, 1e-12);
    std::uint32_t visibleTriangles = 0, allTriangles = 0, ring = 0;
    tin.enumTriangles([](std::uint32_t, void* n) { return ++*static_cast<std::uint32_t*>(n), true; }, &allTriangles,
                      true);
    tin.enumTriangles([](std::uint32_t, void* n) { return ++*static_cast<std::uint32_t*>(n), true; }, &visibleTriangles,
                      false);
    EXPECT_EQ(allTriangles, 2002u);
    EXPECT_LT(visibleTriangles, allTriangles);
    std::vector<std::uint32_t> around;
    ASSERT_EQ(tin.findPointsConnectedToPoint(newIndices[3], around), VelkSurfaceStatus::kOk);
    tin.enumTrianglesAtPoint(
        newIndices[3], [](std::uint32_t, void* n) { return ++*static_cast<std::uint32_t*>(n), true; }, &ring,
        VelkSurfaceTin::kCounterClockwise);
    // The range points enclose the survey points, so the triangles around one form a closed ring
    // with as many neighbours as triangles. On an open border there would be one neighbour more.
    EXPECT_EQ(around.size(), ring);
    EXPECT_GE(ring, 3u);
    const std::uint32_t ll = tin.getLowerLeftPoint();
    for (const KoGePoint3d& p : points) EXPECT_LE(tin.getPoint3d(ll).x, p.x);

    tin.createSnapshot();
    tin.startEditSnapshot();
    std::uint32_t added = kNoIndex;
    // Runs inside the snapshot edit, so the new point goes into the snapshot's triangulation.
    ASSERT_EQ(tin.insertPoint(250.5, 250.5, 7.0, VelkSurfacePoint::kAddedPoint, &added, true, true),
              VelkSurfaceStatus::kOk);
    tin.endEditSnapshot();
    // The live TIN is unchanged until the restore. A point inserted inside the network adds two
    // triangles, which makes 2004 afterwards.
    EXPECT_EQ(tin.getNumberOfSurfaceTriangles(), 2002u);
    EXPECT_TRUE(tin.validateSnapshot());
    ASSERT_EQ(tin.restoreSnapshot(), VelkSurfaceStatus::kOk);
    EXPECT_EQ(tin.getNumberOfSurfaceTriangles(), 2004u);
    ASSERT_EQ(tin.findElevationAtXY(250.5, 250.5, &z, false), VelkSurfaceStatus::kOk);
    EXPECT_NEAR(z, 7.0, 1e-12);
    EXPECT_TRUE(tin.validate(nullptr, nullptr, nullptr, nullptr));
}

TEST(TinHandle, EdgeAndVertexArithmetic)
{
    using T = VelkSurfaceTin;
    // The fourth entry is the value for no edge or no point. It equals 3 and must map to itself in
    // each function.
    const T::VelkSurfaceTinTriangleEdge e[4] = {T::kTriangleEdge0, T::kTriangleEdge1, T::kTriangleEdge2,
                                                T::kNoTriangleEdge};
    const T::VelkSurfaceTinTrianglePoint p[4] = {T::kTrianglePoint0, T::kTrianglePoint1, T::kTrianglePoint2,
                                                 T::kNoTrianglePoint};
    // Edge k runs from point k to the point after it. For edge 0 the next point is 1 and the
    // previous point is 0; for point 0 the next edge is 0, which starts there, and the previous
    // edge is 2, which ends there.
    const int next[4] = {1, 2, 0, 3}, same[4] = {0, 1, 2, 3}, prev[4] = {2, 0, 1, 3};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(int(T::nextEdge(e[k])), next[k]);
        EXPECT_EQ(int(T::nextPoint(p[k])), next[k]);
        EXPECT_EQ(int(T::nextPoint(e[k])), next[k]);
        EXPECT_EQ(int(T::nextEdge(p[k])), same[k]);
        EXPECT_EQ(int(T::prevPoint(e[k])), same[k]);
        EXPECT_EQ(int(T::prevEdge(e[k])), prev[k]);
        EXPECT_EQ(int(T::prevEdge(p[k])), prev[k]);
        EXPECT_EQ(int(T::prevPoint(p[k])), prev[k]);
    }
}

} // namespace
