/*
 * Exercises a TIN as an object: its initial state, copying and assigning it, emptying it, its
 * range and write protection, and the map from old to new indices. Several cases start from a
 * small square TIN, add points with splitTriangle, and compare records, options or streamed bytes
 * after the operation. State that must not travel with a copy is first set to something
 * recognisable, so that a wrong copy shows.
 */
#include <gtest/gtest.h>

#include <cwchar>

#include "support/VelkTinFixtures.h"
#include "tin/VelkSurfaceTinImp.h"
#include "tin/VelkSurfaceTinOldNewIndexMapImp.h"

namespace {

// The corners run counter-clockwise from (lo, lo) at z 0, and the first is not repeated, so
// setDataClip receives an open polygon.
KoArray<KoGePoint3d> square(double lo, double hi)
{
    KoArray<KoGePoint3d> poly;
    for (const auto& [x, y] : {std::pair{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}}) poly.append(KoGePoint3d(x, y, 0));
    return poly;
}

TEST(TinObject, StartsWithTheDefaultOptionsLimitsAndNoRecords)
{
    VelkSurfaceTinImp tin(L"A", L"first", true);
    EXPECT_EQ(tin.generalOptions(), 0xF0000008u);
    EXPECT_EQ(tin.maximumSideLength(), 0.0);
    // Pi / 2, a right angle in radians.
    EXPECT_EQ(tin.maxAdjacentLinesAngle(), 1.5707963267948966);
    EXPECT_EQ(tin.rangeMargin(), 100.0);
    EXPECT_TRUE(tin.progressInLoading());
    EXPECT_STREQ(tin.name(), L"A");
    // Constructing with true adds the four range points but no triangles; the bare TIN below has
    // neither, so its corner index is kNoIndex.
    EXPECT_EQ(tin.records().pointCount(), 4u);
    EXPECT_EQ(tin.getNumberOfPoints(VelkSurfacePoint::kRangePoint, nullptr, nullptr, nullptr), 4u);
    EXPECT_EQ(tin.records().triangleCount(), 0u);
    VelkSurfaceTinImp bare;
    std::uint32_t ll;
    bare.getRangePoints(&ll, nullptr, nullptr, nullptr);
    EXPECT_EQ(ll, kNoIndex);
    EXPECT_EQ(bare.name(), nullptr);
}

TEST(TinObject, CopyTakesRecordsAndOptionsButNeitherNamesNorTheLastFoundTriangle)
{
    auto tin = makeRangeSquareTin();
    const std::uint32_t p = splitTriangle(*tin, 0, 2, -2, 5);
    tin->setName(L"A");
    tin->setDescription(L"described");
    tin->setGeneralOptions(0x1001);
    tin->setMaximumSideLength(7.5);
    auto clip = square(-5, 5);
    ASSERT_EQ(tin->setDataClip(clip), VelkSurfaceStatus::kOk);
    std::uint32_t found;
    // This lookup fills the last found triangle; without it the kNoIndex expected of the copy
    // would hold trivially.
    ASSERT_EQ(tin->findTriangleAtXY(2.1, -2.5, &found, nullptr, nullptr), VelkSurfaceStatus::kOk);
    ASSERT_NE(tin->lastFoundTriangle(), kNoIndex);

    VelkSurfaceTinImp copy(*tin);
    EXPECT_EQ(copy.name(), nullptr);
    EXPECT_EQ(copy.description(), nullptr);
    EXPECT_EQ(copy.generalOptions(), 0x1001u);
    EXPECT_EQ(copy.maximumSideLength(), 7.5);
    EXPECT_EQ(copy.lastFoundTriangle(), kNoIndex);
    EXPECT_NE(copy.getDataClip(), nullptr);
    EXPECT_EQ(copy.records().triangleCount(), tin->records().triangleCount());
    // The index p is used on both objects, so a copy has to keep point indices as they are.
    EXPECT_EQ(copy.getPoint3d(p), tin->getPoint3d(p));
    EXPECT_EQ(checkTinTopology(copy), "");
    // The copy's records are its own.
    copy.setCoordinates(p, 0, 0, 0);
    EXPECT_EQ(tin->getPoint3d(p), KoGePoint3d(2, -2, 5));
}

TEST(TinObject, AssignmentKeepsTheTargetsNameAndSelfAssignmentChangesNothing)
{
    auto source = makeRangeSquareTin();
    // All three splits name triangle 0, so each point must lie in what the previous split left
    // under that index.
    for (const double y : {-2.0, -6.0, -9.0}) splitTriangle(*source, 0, 0, y, 1);
    ASSERT_EQ(checkTinTopology(*source), "");
    VelkSurfaceTinImp target(L"B", nullptr, true);
    target = *source;
    EXPECT_STREQ(target.name(), L"B");
    EXPECT_EQ(target.records().pointCount(), source->records().pointCount());
    EXPECT_EQ(checkTinTopology(target), "");
    std::uint32_t r[4], s[4];
    target.getRangePoints(&r[0], &r[1], &r[2], &r[3]);
    source->getRangePoints(&s[0], &s[1], &s[2], &s[3]);
    EXPECT_TRUE(std::equal(r, r + 4, s));

    VelkSurfaceTinImp& alias = target;
    // Assignment through the reference is still self-assignment: an operator that cleared the
    // target before reading the source would lose the records here.
    target = alias;
    EXPECT_EQ(target.records().pointCount(), source->records().pointCount());
    EXPECT_EQ(checkTinTopology(target), "");
}

TEST(TinObject, AssignmentFromAWorkCopyEqualsCopyAssignment)
{
    // A work copy with freed triangles, deleted marks, options and a data clip moved back.
    auto source = makeRangeSquareTin();
    for (const double y : {-2.0, -6.0, -9.0}) splitTriangle(*source, 0, 0, y, 1);
    VelkSurfaceTinImp work(*source);
    work.setGeneralOptions(0x1001);
    auto clip = square(-5, 5);
    ASSERT_EQ(work.setDataClip(clip), VelkSurfaceStatus::kOk);
    // A deleted mark leaves triangle 1 in place, while removeTriangles takes out triangle 2, so
    // both kinds of state have to survive the transfer.
    work.setDeletedFlag(1, true);
    ASSERT_TRUE(work.removeTriangles({2}));
    VelkSurfaceTinImp copied(L"B", nullptr, true), moved(L"B", nullptr, true);
    copied = work;
    // assignFromWorkCopy empties its argument, so it gets a second copy and work stays intact; the
    // last check of the test expects no points left in spare.
    VelkSurfaceTinImp spare(work);
    moved.assignFromWorkCopy(spare);
    EXPECT_STREQ(moved.name(), L"B");
    EXPECT_EQ(moved.generalOptions(), 0x1001u);
    EXPECT_NE(moved.getDataClip(), nullptr);
    EXPECT_EQ(moved.getNumberOfTriangles(), copied.getNumberOfTriangles());
    // Equal streams cover whatever the single checks above leave out, as far as it is written to
    // the stream.
    EXPECT_EQ(tinStreamBytes(moved), tinStreamBytes(copied));
    EXPECT_EQ(spare.records().pointCount(), 0u);
}

TEST(TinObject, EmptyingByTypeAndTheDataClipRule)
{
    auto tin = makeRangeSquareTin();
    splitTriangle(*tin, 0, 2, -2, 5);
    tin->emptyPoints(VelkSurfacePoint::kAddedPoint);
    // Emptying the added points takes every triangle along, yet the count stays at 5: four corners
    // and the added point's record.
    EXPECT_EQ(tin->records().triangleCount(), 0u);
    EXPECT_EQ(tin->records().pointCount(), 5u);
    // With all type bits set the range points go too, and the stored corner indices must then fall
    // back to kNoIndex.
    tin->emptyPoints(0xFFFFFFFFu);
    EXPECT_EQ(tin->records().pointCount(), 0u);
    std::uint32_t ll;
    tin->getRangePoints(&ll, nullptr, nullptr, nullptr);
    EXPECT_EQ(ll, kNoIndex);

    auto clip = square(-5, 5);
    ASSERT_EQ(tin->setDataClip(clip), VelkSurfaceStatus::kOk);
    // emptyAll(false, false) keeps the data clip, whereas resetForRebuild drops it and puts the
    // four range points back.
    tin->emptyAll(false, false);
    EXPECT_NE(tin->getDataClip(), nullptr);
    tin->resetForRebuild();
    EXPECT_EQ(tin->getDataClip(), nullptr);
    EXPECT_EQ(tin->getNumberOfPoints(VelkSurfacePoint::kRangePoint, nullptr, nullptr, nullptr), 4u);
}

TEST(TinObject, EmptyTrianglesCanResetPointOwners)
{
    auto tin = makeRangeSquareTin();
    const std::uint32_t p = splitTriangle(*tin, 0, 2, -2, 5);
    tin->emptyTriangles(true);
    // The point itself remains; passing true clears its owner, which would otherwise name a
    // triangle that is gone.
    EXPECT_EQ(tin->ownerTriangle(p), kNoIndex);
    EXPECT_EQ(tin->getNumberOfTriangles(), 0u);
    EXPECT_EQ(tin->findTriangleAtXY(0, 0, nullptr, nullptr, nullptr), VelkSurfaceStatus::kNoTriangles);
}

TEST(TinRange, DataRangeSetRangeAndSortingCorners)
{
    VelkSurfaceTinImp tin(true);
    double lo[3], hi[3];
    // The first position sets both ends of the data range, so low and high are the same point.
    tin.updateRange(10, 20, 5, nullptr);
    tin.getDataRange(lo, hi);
    EXPECT_EQ(KoGePoint3d(lo[0], lo[1], lo[2]), KoGePoint3d(10, 20, 5));
    EXPECT_EQ(KoGePoint3d(hi[0], hi[1], hi[2]), KoGePoint3d(10, 20, 5));
    tin.setRange(0, 0, -1, 50, 40, 9);
    KoGePoint3d min, max;
    tin.getUserDataRange(&min, &max);
    EXPECT_EQ(min, KoGePoint3d(0, 0, -1));
    EXPECT_EQ(max, KoGePoint3d(50, 40, 9));
    tin.getRange(&min, &max);
    // The range is the user range widened in plan by the margin of 100: 0 - 100 = -100, while z
    // stays at -1.
    EXPECT_EQ(min, KoGePoint3d(-100, -100, -1));

    VelkSurfaceTinImp none;
    none.getDataRange(lo, hi);
    EXPECT_EQ(lo[0] + lo[1] + lo[2] + hi[0] + hi[1] + hi[2], 0.0);

    // The corners of a rectangle in the order UR, UL, LL, LR come back as LL, LR, UR, UL.
    std::uint32_t r[4];
    tin.getRangePoints(&r[0], &r[1], &r[2], &r[3]);
    std::uint32_t given[4] = {r[2], r[3], r[0], r[1]};
    tin.sortRangePoints(given);
    EXPECT_TRUE(std::equal(given, given + 4, r));
}

TEST(TinRange, WriteProtectionCanBeSwitchedOffAndOn)
{
    auto tin = makeRangeSquareTin();
    EXPECT_TRUE(tin->enableWrite(false));
    EXPECT_EQ(tin->getPoint3d(0), KoGePoint3d(-10, -10, 0));
    EXPECT_TRUE(tin->enableWrite(true));
    // The coordinate is changed only after writing is back on; while it is off the test just
    // reads.
    tin->setCoordinates(0, -11, -10, 0);
    EXPECT_EQ(tin->getPoint3d(0).x, -11);
}

TEST(TinIndexMap, VariantByCountAndUnmappedEntries)
{
    // The last two counts are neighbours, 2,097,151 and 2,097,152, to catch an off-by-one in the
    // choice of variant.
    for (const std::uint32_t count : {0u, 17u, 0x1FFFFFu, 0x200000u}) {
        std::unique_ptr<VelkSurfaceTinOldNewIndexMapImp> map;
        VelkSurfaceTinOldNewIndexMapImp::create(map, count);
        const bool paged = dynamic_cast<VelkSurfaceTinOldNewIndexMapImpFile*>(map.get()) != nullptr;
        EXPECT_EQ(paged, count >= VelkSurfaceTinOldNewIndexMapImp::kPagedThreshold) << count;
        // A map of no entries has no index to read, count - 1 would wrap round, and 5 % count
        // would divide by zero.
        if (count == 0) continue;
        EXPECT_EQ(map->getNewIndex(0), kNoIndex);
        EXPECT_EQ(map->getNewIndex(count - 1), kNoIndex);
        map->setNewIndex(5 % count, 9);
        EXPECT_EQ(map->getNewIndex(5 % count), 9u);
        // Reads an entry other than the one just written: for 17 entries index 5 was set, so index
        // 16 is read and must still be unmapped.
        EXPECT_EQ(map->getNewIndex(count - 1 == 5 % count ? 0 : count - 1), kNoIndex);
    }
}

} // namespace
