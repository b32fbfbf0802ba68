/*
 * Feeds wrong or inconsistent links between points and triangles into a TIN and checks that later
 * work stays inside the record arrays. A table of edits drives both tests, one on the live TIN and
 * one on its snapshot during a snapshot edit. For each edit a new TIN is built, a target triangle
 * is picked, the edit is applied and a broad set of reads follows. Edits marked as refused must
 * also leave the target's links, or the snapshot's validity, intact.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "VelkSurfaceTin.h"

namespace {

std::unique_ptr<VelkSurfaceTin> builtTin()
{
    // The fixed seed gives each edit the same starting TIN, so one edit's damage cannot carry over
    // into the next case.
    std::mt19937 gen(8);
    std::uniform_real_distribution<double> u(0.0, 100.0);
    KoArray<KoGePoint3d> points;
    for (int k = 0; k < 60; ++k) points.append(KoGePoint3d(u(gen), u(gen), u(gen) / 5.0));
    auto tin = std::make_unique<VelkSurfaceTin>(L"links", nullptr, true);
    EXPECT_EQ(tin->addPointArray(points, VelkSurfacePoint::kAddedPoint, nullptr), VelkSurfaceStatus::kOk);
    return tin;
}

// The defaulted comparison lets one EXPECT_EQ check both counts together.
struct Counts {
    std::uint32_t points, triangles;
    bool operator==(const Counts&) const = default;
};

Counts countsOf(VelkSurfaceTin& tin)
{
    Counts n{0, 0};
    tin.getNumberOfPoints(0xFFFFFFFFu, &n.points, nullptr, nullptr);
    tin.getNumberOfTriangles(&n.triangles, nullptr, nullptr);
    return n;
}

// A visible triangle and one of its vertices, to aim the edits at.
struct Target {
    std::uint32_t tri, point, other;
};

// Takes the first triangle that is in the network and not deleted, with its first vertex. The
// member other is just a different triangle index: 1 when the target is triangle 0, otherwise 0.
// If nothing qualifies, the three members are kNoIndex.
Target targetOf(VelkSurfaceTin& tin)
{
    for (std::uint32_t tri = 0; tri < countsOf(tin).triangles; ++tri) {
        if (tin.getNotInNetwork(tri) || tin.getDeletedFlag(tri)) continue;
        std::uint32_t a, b, c;
        tin.getPoints(tri, &a, &b, &c);
        return {tri, a, tri == 0 ? 1u : 0u};
    }
    return {kNoIndex, kNoIndex, kNoIndex};
}

// Every read a host may make after editing links; none may grow a record array or read outside one.
void readEverything(VelkSurfaceTin& tin)
{
    const Counts before = countsOf(tin);
    // Scratch outputs; the values are not checked, since damaged links may make them meaningless.
    double a, b, c, d;
    tin.getSlopeRange(&a, &b);
    tin.getArea(&a, &b, &c, &d);
    tin.getPerimeterLength(&a);
    for (const bool cache : {false, true})
        tin.enumBorders([](const KoArray<KoGePoint3d>&, void*) { return true; }, nullptr,
                        static_cast<VelkSurface::VelkSurfaceBorderType>(3), false, cache);
    // Seven positions down the diagonal, from (5, 95) to (95, 5), so the searches cross much of
    // the 0 to 100 square.
    for (double x = 5.0; x < 100.0; x += 15.0) (void)tin.findElevationAtXY(x, 100.0 - x, &a, false);
    (void)tin.validate(nullptr, nullptr, nullptr, nullptr);
    (void)tin.getLowerLeftPoint();
    // The bound is the count taken at the start, so the loop stays finite even if a read added
    // records.
    for (std::uint32_t p = 0; p < before.points; ++p) {
        std::vector<std::uint32_t> around;
        (void)tin.findTrianglesAtPoint(p, around);
        (void)tin.findPointsConnectedToPoint(p, around);
        (void)tin.getOwnerTriangle(p);
        (void)tin.pointIsVisible(p);
    }
    EXPECT_EQ(countsOf(tin), before) << "a read grew a record array";
}

// The functions are plain pointers, so the lambdas cannot capture and get the target and counts as
// arguments. When refused is false, the tests make no claim about whether the setter stored the
// value.
struct LinkEdit {
    const char* name;
    void (*apply)(VelkSurfaceTin& tin, const Target& t, const Counts& n);
    bool refused;
};

// The first four edits use an index that has no record. The other five use indices that exist or
// kNoIndex, but leave links that contradict each other.
const LinkEdit kEdits[] = {
    {"owner past the triangles", [](VelkSurfaceTin& tin, const Target& t, const Counts& n) {
         tin.setOwnerTriangle(t.point, n.triangles + 1000);
     }, true},
    {"owner at the triangle count", [](VelkSurfaceTin& tin, const Target& t, const Counts& n) {
         // The boundary case: with n triangles the last record is n - 1, so n itself is the first
         // index to refuse.
         tin.setOwnerTriangle(t.point, n.triangles);
     }, true},
    {"neighbour past the triangles", [](VelkSurfaceTin& tin, const Target& t, const Counts& n) {
         // One bad index must stop the whole call, because the test compares the three neighbours
         // together.
         tin.setNeighbors(t.tri, n.triangles + 5, kNoIndex, 0);
     }, true},
    {"vertex past the points", [](VelkSurfaceTin& tin, const Target& t, const Counts& n) {
         tin.setPoints(t.tri, t.point, n.points + 7, 0);
     }, true},
    {"no owner", [](VelkSurfaceTin& tin, const Target& t, const Counts&) { tin.setOwnerTriangle(t.point, kNoIndex); },
     false},
    {"owner that lacks the point", [](VelkSurfaceTin& tin, const Target& t, const Counts&) {
         tin.setOwnerTriangle(t.point, t.other);
     }, false},
    {"open edges all round", [](VelkSurfaceTin& tin, const Target& t, const Counts&) {
         tin.setNeighbors(t.tri, kNoIndex, kNoIndex, kNoIndex);
     }, false},
    {"neighbours that do not name it back", [](VelkSurfaceTin& tin, const Target& t, const Counts&) {
         tin.setNeighbors(t.tri, t.other, t.other, t.other);
     }, false},
    {"an unset vertex", [](VelkSurfaceTin& tin, const Target& t, const Counts&) {
         std::uint32_t a, b, c;
         tin.getPoints(t.tri, &a, &b, &c);
         // The other two vertices are read first and written back, so only the first one changes.
         tin.setPoints(t.tri, kNoIndex, b, c);
     }, false},
};

TEST(TinLinkSetters, RefuseIndicesWithoutARecordAndLaterWalksStayWithinTheRecords)
{
    for (const LinkEdit& edit : kEdits) {
        SCOPED_TRACE(edit.name);
        auto tin = builtTin();
        const Counts n = countsOf(*tin);
        const Target t = targetOf(*tin);
        ASSERT_NE(t.tri, kNoIndex);
        // Slots 0 to 2 hold the vertices, 3 to 5 the neighbours and 6 the owner of the target
        // point.
        std::uint32_t before[7], after[7];
        tin->getPointsAndNeighbors(t.tri, &before[0], &before[1], &before[2], &before[3], &before[4], &before[5]);
        before[6] = tin->getOwnerTriangle(t.point);
        edit.apply(*tin, t, n);
        tin->getPointsAndNeighbors(t.tri, &after[0], &after[1], &after[2], &after[3], &after[4], &after[5]);
        after[6] = tin->getOwnerTriangle(t.point);
        if (edit.refused) {
            EXPECT_TRUE(std::equal(before, before + 7, after)) << "the setter stored an index without a record";
        }
        readEverything(*tin);
        tin->renumberFile();
        // Renumbering may drop records, so the counts may shrink but must not grow.
        EXPECT_LE(countsOf(*tin).points, n.points);
        EXPECT_LE(countsOf(*tin).triangles, n.triangles);
        readEverything(*tin);
    }
}

TEST(TinLinkSetters, EndingASnapshotEditStaysWithinTheRecords)
{
    for (const LinkEdit& edit : kEdits) {
        SCOPED_TRACE(edit.name);
        auto tin = builtTin();
        ASSERT_EQ(tin->createSnapshot(), VelkSurfaceStatus::kOk);
        tin->startEditSnapshot();
        const Counts n = countsOf(*tin);
        // The target and counts are read after startEditSnapshot, so they describe the same TIN
        // that the edit changes.
        edit.apply(*tin, targetOf(*tin), n);
        tin->endEditSnapshot();
        // A refused edit must leave a valid snapshot. For the others either answer passes, but
        // validateSnapshot still runs first and has to cope with the damaged links.
        EXPECT_TRUE(tin->validateSnapshot() || !edit.refused);
        readEverything(*tin);
    }
}

} // namespace
