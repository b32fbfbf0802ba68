#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "grid/VelkSurfaceGridImp.h"
#include "grid/VelkSurfaceGridMarks.h"

namespace {

TEST(GridMarks, KeepBitsPerNodeOfStoredBlocksOnly)
{
    VelkSurfaceGridImp grid;
    ASSERT_EQ(grid.addPoint(-1, 0, 1.0), VelkSurfaceGridStatus::kOk);  // block (-64, 0)
    ASSERT_EQ(grid.addPoint(130, 5, 1.0), VelkSurfaceGridStatus::kOk); // block (128, 0)
    VelkSurfaceGridMarks marks(grid.store());
    EXPECT_TRUE(marks.set(130, 5, 0x3));
    EXPECT_TRUE(marks.set(-64, 63, 0x4));
    EXPECT_FALSE(marks.set(10, 5, 0x1)); // block (0, 0) has no storage
    EXPECT_FALSE(marks.set(0, 1000, 0x1));
    EXPECT_TRUE(marks.test(130, 5, 0x2));
    EXPECT_FALSE(marks.test(130, 5, 0x4));
    EXPECT_FALSE(marks.test(10, 5, 0xFF));
    marks.clear(130, 5, 0x1);
    EXPECT_FALSE(marks.test(130, 5, 0x1));
    EXPECT_TRUE(marks.test(130, 5, 0x2));

    std::vector<std::pair<std::int32_t, std::int32_t>> seen;
    EXPECT_TRUE(marks.forEach(0x6, [&](std::int32_t i, std::int32_t j) {
        seen.emplace_back(i, j);
        return true;
    }));
    const std::vector<std::pair<std::int32_t, std::int32_t>> blockOrder = {{-64, 63}, {130, 5}};
    EXPECT_EQ(seen, blockOrder);
    EXPECT_FALSE(marks.forEach(0x6, [](std::int32_t, std::int32_t) { return false; }));
    // The records were not touched.
    EXPECT_EQ(grid.getPointRecord(130, 5, false)->flags, VelkSurfaceGridPointRecord::kNewRecordFlags | 0x1u);
}

} // namespace
