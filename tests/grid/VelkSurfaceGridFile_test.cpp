#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "grid/VelkSurfaceGridFile.h"
#include "grid/VelkSurfaceGridImp.h"

namespace {

using Record = VelkSurfaceGridPointRecord;

const Record kElevated{1.0, Record::kNewRecordFlags | Record::kHasElevation, Record::kNoLink};

TEST(GridBlockStore, GrowsOnAllFourSidesAroundItsOrigin)
{
    VelkSurfaceGridImp grid;
    VelkSurfaceGridFile store(&grid);
    // The first record at (1000, 1000): a table of 16 x 16 blocks from (0, 0), one block of storage.
    ASSERT_NE(store.create(1000, 1000, nullptr), nullptr);
    EXPECT_EQ(store.blockColumns(), 16);
    EXPECT_EQ(store.blockRows(), 16);
    EXPECT_EQ(store.entries().size(), 256u);
    EXPECT_EQ(store.recordCount(), 4096u);
    EXPECT_EQ(store.iOrigin(), 0);
    EXPECT_EQ(store.jOrigin(), 0);

    VelkSurfaceGridFile one(&grid);
    ASSERT_NE(one.create(5, 5, &kElevated), nullptr);
    const VelkSurfaceGridFileBlockEntry before = one.entries()[0];
    // (-1, 0): one block column in front, i origin -64; the old block keeps storage and extent.
    ASSERT_NE(one.create(-1, 0, nullptr), nullptr);
    EXPECT_EQ(one.iOrigin(), -64);
    EXPECT_EQ(one.blockColumns(), 2);
    const VelkSurfaceGridFileBlockEntry& moved = one.entries()[1];
    EXPECT_EQ(moved.firstRecord, before.firstRecord);
    EXPECT_EQ(moved.xMin, 5.0);
    EXPECT_EQ(moved.yMax, 5.0);
    EXPECT_EQ(one.find(5, 5)->flags, kElevated.flags);
    // (0, -65): two block rows below, j origin -128.
    ASSERT_NE(one.create(0, -65, nullptr), nullptr);
    EXPECT_EQ(one.jOrigin(), -128);
    EXPECT_EQ(one.blockRows(), 3);
    EXPECT_EQ(one.find(5, 5)->flags, kElevated.flags);
}

TEST(GridBlockStore, LookupsInsideAnAllocatedBlockFindNewRecords)
{
    VelkSurfaceGridImp grid;
    VelkSurfaceGridFile store(&grid);
    ASSERT_NE(store.create(3, 3, nullptr), nullptr);
    const Record* untouched = store.find(60, 1);
    ASSERT_NE(untouched, nullptr);
    EXPECT_EQ(untouched->flags, 0x1400u);
    EXPECT_EQ(untouched->link, Record::kNoLink);
    EXPECT_EQ(store.find(64, 0), nullptr);
    EXPECT_EQ(store.find(-1, 0), nullptr);
    EXPECT_EQ(store.find(std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()), nullptr);
}

TEST(GridBlockStore, ElevatedRecordsWidenTheirBlocksExtent)
{
    VelkSurfaceGridImp grid; // origin (0, 0), unit spacings
    VelkSurfaceGridFile store(&grid);
    store.create(10, 20, &kElevated);
    EXPECT_EQ(store.entries()[0].xMin, 10.0);
    EXPECT_EQ(store.entries()[0].xMax, 10.0);
    EXPECT_EQ(store.entries()[0].yMin, 20.0);
    EXPECT_EQ(store.entries()[0].yMax, 20.0);
    // A record without an elevation leaves the extent alone.
    store.create(30, 40, nullptr);
    EXPECT_EQ(store.entries()[0].xMax, 10.0);
}

TEST(GridBlockStore, ColumnWalkCrossesBlocksColumnByColumn)
{
    VelkSurfaceGridImp grid;
    VelkSurfaceGridFile store(&grid);
    store.create(0, 0, nullptr);
    store.create(64, 0, nullptr); // a second block beside the first in i
    std::vector<std::int32_t> columns;
    std::int32_t rowsInColumn0 = 0;
    store.forEachNodeByColumns([&](std::int32_t i, std::int32_t j, Record&) {
        if (columns.empty() || columns.back() != i) columns.push_back(i);
        if (i == 0) {
            EXPECT_EQ(j, rowsInColumn0++);
        }
        return true;
    });
    ASSERT_EQ(columns.size(), 128u);
    for (std::int32_t c = 0; c < 128; ++c) EXPECT_EQ(columns[c], c);
    EXPECT_EQ(rowsInColumn0, 64);
}

TEST(GridBlockStore, RefusesATablePastItsCapAndStaysAsItWas)
{
    VelkSurfaceGridImp grid;
    VelkSurfaceGridFile store(&grid);
    ASSERT_NE(store.create(0, 0, nullptr), nullptr);
    // One point at (10^6, 10^6) would need 15626^2 entries.
    EXPECT_EQ(store.create(1000000, 1000000, nullptr), nullptr);
    EXPECT_EQ(store.entries().size(), 1u);
    EXPECT_EQ(store.recordCount(), 4096u);
    // Far in one direction only is fine while the table stays within the cap.
    EXPECT_NE(store.create(64 * 1000, 0, nullptr), nullptr);
    EXPECT_EQ(store.entries().size(), 1001u);
}

} // namespace
