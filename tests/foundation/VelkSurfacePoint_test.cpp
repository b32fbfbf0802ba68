/*
 * Checks the flag word of a surface point and what can be read through a reference to its base
 * type. The type code sits in bits 6 to 8 of that word. Position and deleted state are read
 * through the same base for a TIN record and for a grid point, though the two keep their data
 * differently.
 */
#include <gtest/gtest.h>

#include <utility>

#include "VelkSurfacePoint.h"
#include "VelkSurfaceGridPoint.h"

TEST(SurfacePoint, MapsTypesToCodesAndBack)
{
    // The single bits 1, 2, 4 and 8 map to codes 1 to 4; an unknown bit (16) or a combination (3)
    // falls to code 0.
    struct Case {
        std::uint32_t type, code, readBack;
    } const cases[] = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {4, 3, 4}, {8, 4, 8}, {16, 0, 0}, {3, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        VelkSurfacePoint point;
        // Starting from all ones shows a setter that fails to clear the old code first.
        point.setFlagWord(0xFFFFFFFFu);
        point.setPointType(VelkSurfacePoint::VelkSurfacePointType(c.type));
        EXPECT_EQ(point.typeCode(), c.code);
        EXPECT_EQ(point.getPointType(), c.readBack);
        // Only bits 6 to 8 change.
        EXPECT_EQ(point.flagWord() & ~VelkSurfacePoint::kTypeCodeMask, 0xFFFFFFFFu & ~VelkSurfacePoint::kTypeCodeMask);
        EXPECT_EQ(VelkSurfacePoint(VelkSurfacePoint::VelkSurfacePointType(c.type)).getPointType(), c.readBack);
    }
    for (std::uint32_t code = 5; code < 8; ++code) {
        VelkSurfacePoint point;
        point.setFlagWord(code << VelkSurfacePoint::kTypeCodeShift);
        EXPECT_EQ(point.getPointType(), 0u) << code;
    }
}

TEST(SurfacePoint, MoveAssignmentCopiesOnlyTheLowNineBits)
{
    VelkSurfacePoint source, target;
    source.setFlagWord(0xABCD0000u | 0x1FFu);
    target.setFlagWord(0x12340000u);
    target = std::move(source);
    EXPECT_EQ(target.flagWord(), 0x12340000u | 0x1FFu);
    VelkSurfacePoint copy;
    // Copy assignment brings the upper bits as well, so copy ends at 0x123401FF.
    copy = target;
    EXPECT_EQ(copy.flagWord(), target.flagWord());
}

TEST(SurfacePoint, ReadsTinRecordsByTheirLayout)
{
    // The conversion gets just the head and finds the coordinates behind it in memory, so the
    // order and sizes of these members matter.
    struct TinRecord {
        VelkSurfacePoint head{VelkSurfacePoint::kAddedPoint};
        std::uint32_t owner = 7;
        double x = 1.5, y = -2.5, z = 9.0;
    } record;
    const VelkSurfacePoint& point = record.head;
    EXPECT_EQ(KoGePoint3d(point), KoGePoint3d(1.5, -2.5, 9.0));
    EXPECT_FALSE(point.getDeletedFlag());
    record.head.setFlagWord(record.head.flagWord() | VelkSurfacePoint::kDeletedBit);
    EXPECT_TRUE(point.getDeletedFlag());
}

TEST(SurfacePoint, GridPointIsDeletedUnlessSetAndInGrid)
{
    VelkSurfaceGridPointRecord stored{4.25, VelkSurfaceGridPointRecord::kHasElevation, 0};
    VelkSurfaceGridPoint grid;
    const VelkSurfacePoint& point = grid;
    EXPECT_EQ(KoGePoint3d(point), KoGePoint3d(0.0, 0.0, 0.0));
    EXPECT_TRUE(point.getDeletedFlag());
    VelkSurfaceGridPointDataEx data;
    // data points at stored, so the later change of its flags reaches the second set call.
    data.record = &stored;
    grid.set(3.0, 4.0, {1, 2}, data);
    EXPECT_EQ(KoGePoint3d(point), KoGePoint3d(3.0, 4.0, 4.25));
    EXPECT_FALSE(point.getDeletedFlag());
    grid.reset();
    EXPECT_TRUE(point.getDeletedFlag());
    // Set, but its record has no elevation: not in the grid.
    stored.flags = VelkSurfaceGridPointRecord::kRegularPoint;
    grid.set(3.0, 4.0, {1, 2}, data);
    EXPECT_TRUE(point.getDeletedFlag());
}
