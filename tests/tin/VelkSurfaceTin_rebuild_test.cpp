/*
 * Checks rebuilding a TIN from its own points. An edited fixture with duplicates, deletions and
 * locked edges is reduced to sorted positions, sorted edges or its written bytes, and these are
 * compared before and after the rebuild. Positions and edges show what must come back, while bytes
 * show that a failed rebuild changed nothing. The last test follows what happens to the snapshot.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>
#include <vector>

#include "support/VelkTinDelaunayCheck.h"
#include "support/VelkTinHandleProbe.h"
#include "support/VelkTinMemoryStream.h"

namespace {

using Position = std::tuple<double, double, double>;
using Bytes = std::vector<unsigned char>;
constexpr std::uint32_t kSurfacePoints = 14;

// A jittered integer lattice (so that the exact in-circle check reads it exactly) with two locked
// breaklines of lattice points, points added twice (duplicates) and two deleted interior points.
std::unique_ptr<VelkTinHandleProbe> makeEditedTin()
{
    auto tin = std::make_unique<VelkTinHandleProbe>(L"edited", L"rebuild fixture", true);
    std::mt19937 gen(11);
    std::uniform_int_distribution<int> jitter(-3, 3);
    KoArray<KoGePoint3d> points;
    for (int row = 0; row <= 8; ++row)
        for (int col = 0; col <= 8; ++col) {
            // Rows and columns 0 and 8 get no jitter, so the outline stays an exact square from 0
            // to 80. Inside, a shift of at most 3 on a spacing of 10 keeps neighbours apart:
            // column 1 reaches 13 at most and column 2 starts at 17.
            const double x = 10 * col + (col % 8 ? jitter(gen) : 0), y = 10 * row + (row % 8 ? jitter(gen) : 0);
            points.append(KoGePoint3d(x, y, 0.5 * x - 0.25 * y));
        }
    EXPECT_EQ(tin->addPointArray(points, VelkSurfacePoint::kAddedPoint, nullptr), VelkSurfaceStatus::kOk);
    KoArray<KoGePoint3d> again;
    // The index is 9 * row + col, so these are the points at row 1 column 1, row 3 column 6 and
    // row 6 column 3.
    for (const int k : {10, 33, 57}) again.append(points[k]);
    EXPECT_EQ(tin->addPointArray(again, VelkSurfacePoint::kPointType4, nullptr), VelkSurfaceStatus::kOk);
    // Three points and two points give 2 + 1 = 3 locked segments. The lines do not cross, so no
    // crossing can split them.
    for (const auto& line : {std::vector<KoGePoint3d>{{5, 5, 7}, {41, 57, 9}, {75, 22, 8}},
                             std::vector<KoGePoint3d>{{15, 71, 3}, {62, 74, 4}}}) {
        KoArray<KoGePoint3d> polyline;
        for (const KoGePoint3d& p : line) polyline.append(p);
        EXPECT_EQ(tin->addBreakline(polyline, false, true), VelkSurfaceStatus::kOk);
    }
    // Row 2 column 2 and row 5 column 3, away from the border. They are looked up by position
    // because a record index need not match the index in the array.
    for (const int k : {20, 48}) {
        std::uint32_t point = kNoIndex;
        EXPECT_EQ(tin->findPointAtXY(points[k].x, points[k].y, &point), VelkSurfaceStatus::kOk);
        EXPECT_EQ(tin->deletePoint(point), VelkSurfaceStatus::kOk);
    }
    return tin;
}

// Sorting makes the result independent of record order, which a rebuild may change, while equal
// positions stay in the list. The callback cannot capture, so the vector travels through the user
// pointer.
std::vector<Position> positionsOf(VelkSurfaceTin& tin, bool liveOnly)
{
    std::vector<Position> out;
    tin.enumPoints(
        [](const KoGePoint3d& p, void* user) {
            static_cast<std::vector<Position>*>(user)->emplace_back(p.x, p.y, p.z);
            return true;
        },
        &out, kSurfacePoints, liveOnly);
    std::sort(out.begin(), out.end());
    return out;
}

// Each locked edge of the network once, by its end positions in plan, smaller end first.
std::vector<std::pair<Position, Position>> lockedEdgesOf(VelkSurfaceTin& tin)
{
    std::vector<std::pair<Position, Position>> out;
    std::uint32_t triangles = 0;
    tin.getNumberOfTriangles(&triangles, nullptr, nullptr);
    for (std::uint32_t tri = 0; tri < triangles; ++tri) {
        if (tin.getNotInNetwork(tri)) continue;
        for (std::uint32_t edge = 0; edge < 3; ++edge) {
            const auto side = static_cast<VelkSurfaceTin::VelkSurfaceTinTriangleEdge>(edge);
            if (!tin.getEdgeLockedFlag(tri, side)) continue;
            KoGePoint3d a, b;
            tin.endPointsOfEdge(tri, side, a, b);
            // The height is set to zero so that edges compare in plan.
            Position pa{a.x, a.y, 0}, pb{b.x, b.y, 0};
            // An edge between two triangles is met twice, possibly with its ends swapped. Ordering
            // the ends turns (75, 22)-(41, 57) and (41, 57)-(75, 22) into the same pair.
            out.emplace_back(std::min(pa, pb), std::max(pa, pb));
        }
    }
    // std::unique removes only adjacent equals, so the sort has to come first.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// At version 701 the stream carries the snapshot as well, so equal bytes mean that both the live
// TIN and its snapshot are equal.
Bytes streamOf(VelkSurfaceTin& tin)
{
    VelkTinMemoryStream out;
    EXPECT_TRUE(tin.writeTin(VelkTinMemoryStream::writeUInt, VelkTinMemoryStream::writeBytes, &out, 701));
    return out.bytes;
}

// Without its locked edges the rebuilt TIN is the Delaunay TIN of the live points. With them, the fills
// beside each re-inserted edge are ear-clipped without a Lawson pass, as breakline insertion does
// everywhere, so the in-circle check is made on the plain rebuild only.
TEST(TinRebuild, LivePointsAndLockedEdgesComeBack)
{
    auto tin = makeEditedTin();
    const std::vector<Position> live = positionsOf(*tin, true);
    // Without dead records in the fixture, a rebuild that kept everything would pass the
    // comparison below.
    ASSERT_LT(live.size(), positionsOf(*tin, false).size()) << "the fixture holds deleted and duplicate points";
    const auto locked = lockedEdgesOf(*tin);
    ASSERT_EQ(locked.size(), 3u) << "the breaklines' three segments";

    ASSERT_EQ(tin->rebuildFromPoints(true, false), VelkSurfaceStatus::kOk);
    // Asking for dead records too shows that the rebuild left none behind.
    EXPECT_EQ(positionsOf(*tin, false), live) << "every non-range record is an old live point";
    EXPECT_EQ(lockedEdgesOf(*tin), locked);
    EXPECT_TRUE(tin->validate(nullptr, nullptr, nullptr, nullptr));
    EXPECT_STREQ(tin->live().getName(nullptr), L"edited");
    EXPECT_STREQ(tin->live().getDescription(nullptr), L"rebuild fixture");

    // The fixture uses a fixed seed, so a second one has the same live points and can be compared
    // with the list taken from the first.
    auto plain = makeEditedTin();
    ASSERT_EQ(plain->rebuildFromPoints(false, false), VelkSurfaceStatus::kOk);
    EXPECT_EQ(positionsOf(*plain, false), live);
    EXPECT_TRUE(lockedEdgesOf(*plain).empty());
    EXPECT_EQ(findNonDelaunayEdges(plain->live(), 0, true), "");
}

// A locked edge that cannot go back ends the rebuild with the TIN untouched, its snapshot included.
TEST(TinRebuild, WhatCannotGoBackLeavesTheTinByteForByteAsItWas)
{
    struct Case {
        // The functions get a and b, the ends of the locked segment (41, 57)-(75, 22). Point a is
        // also the end of the segment from (5, 5).
        const char* name;
        void (*damage)(VelkSurfaceTin& tin, std::uint32_t a, std::uint32_t b);
    };
    const Case cases[] = {
        {"a locked end without elevation is skipped, so the edge has no end",
         [](VelkSurfaceTin& tin, std::uint32_t a, std::uint32_t) { tin.setElevation(a, -1e20); }},
        {"both locked ends at one position find one vertex",
         [](VelkSurfaceTin& tin, std::uint32_t a, std::uint32_t b) {
             double x, y, z;
             tin.getCoordinates(b, x, y, z);
             // The height differs by 1, so the two ends coincide in plan only.
             tin.setCoordinates(a, x, y, z + 1);
         }},
        {"a locked end beyond the coordinate limit is skipped too",
         [](VelkSurfaceTin& tin, std::uint32_t a, std::uint32_t) { tin.setCoordinates(a, 1e16, 5, 5); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto tin = makeEditedTin();
        std::uint32_t a = kNoIndex, b = kNoIndex;
        ASSERT_EQ(tin->findPointAtXY(41, 57, &a), VelkSurfaceStatus::kOk);
        ASSERT_EQ(tin->findPointAtXY(75, 22, &b), VelkSurfaceStatus::kOk);
        c.damage(*tin, a, b);
        ASSERT_EQ(tin->createSnapshot(), VelkSurfaceStatus::kOk);
        // Taken after the damage and the snapshot, so the reference holds both in the state the
        // failed rebuild must preserve.
        const Bytes before = streamOf(*tin);
        EXPECT_EQ(tin->rebuildFromPoints(true, false), VelkSurfaceStatus::kFailed);
        EXPECT_EQ(streamOf(*tin), before);
        EXPECT_TRUE(tin->hasSnapshot());
    }
}

TEST(TinRebuild, TheSnapshotGoesOrBecomesTheRebuiltTin)
{
    auto tin = makeEditedTin();
    ASSERT_EQ(tin->createSnapshot(), VelkSurfaceStatus::kOk);
    ASSERT_EQ(tin->rebuildFromPoints(false, false), VelkSurfaceStatus::kOk);
    // With false as the second argument, a successful rebuild drops the old snapshot.
    EXPECT_FALSE(tin->hasSnapshot());

    ASSERT_EQ(tin->rebuildFromPoints(true, true), VelkSurfaceStatus::kOk);
    ASSERT_TRUE(tin->hasSnapshot());
    const Bytes rebuilt = streamOf(*tin);
    ASSERT_EQ(tin->restoreSnapshot(), VelkSurfaceStatus::kOk);
    // The snapshot equals the rebuilt TIN, so restoring it changes no byte. The match also shows
    // that restoring keeps the snapshot, since the stream includes it.
    EXPECT_EQ(streamOf(*tin), rebuilt);
}

} // namespace
