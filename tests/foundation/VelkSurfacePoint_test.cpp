#include <gtest/gtest.h>

#include <utility>

#include "VelkSurfacePoint.h"
#include "grid/VelkSurfaceGridPoint.h"

TEST(SurfacePoint, MapsTypesToCodesAndBack)
{
    struct Case {
        std::uint32_t type, code, readBack;
    } const cases[] = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {4, 3, 4}, {8, 4, 8}, {16, 0, 0}, {3, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        VelkSurfacePoint point;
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
    copy = target;
    EXPECT_EQ(copy.flagWord(), target.flagWord());
}

TEST(SurfacePoint, ReadsTinRecordsByTheirLayout)
{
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
    VelkSurfaceGridPointRecord stored{4.25, 0x1, 0};
    VelkSurfaceGridPoint grid;
    grid.x = 3.0;
    grid.y = 4.0;
    const VelkSurfacePoint& point = grid;
    EXPECT_EQ(KoGePoint3d(point), KoGePoint3d(3.0, 4.0, 0.0));
    grid.data.record = &stored;
    EXPECT_EQ(point.getZ(), 4.25);
    struct Case {
        bool isSet, inGrid, deleted;
    } const cases[] = {{false, false, true}, {false, true, true}, {true, false, true}, {true, true, false}};
    for (const Case& c : cases) {
        grid.isSet = c.isSet;
        grid.inGrid = c.inGrid;
        EXPECT_EQ(point.getDeletedFlag(), c.deleted) << c.isSet << c.inGrid;
    }
}
