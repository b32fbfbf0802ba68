#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "grid/VelkSurfaceGridImp.h"
#include "grid/VelkSurfaceGridMarks.h"

namespace {

using Node = std::pair<std::int32_t, std::int32_t>;

std::vector<Node> marked(const VelkSurfaceGridMarks& marks, std::uint32_t k)
{
    std::vector<Node> nodes;
    EXPECT_TRUE(marks.forEach(k, [&](std::int32_t i, std::int32_t j) {
        nodes.emplace_back(i, j);
        return true;
    }));
    std::sort(nodes.begin(), nodes.end());
    return nodes;
}

TEST(GridMarks, KeepMarksPerNodeInsideAndOutsideTheRectangle)
{
    VelkSurfaceGridImp grid;
    ASSERT_EQ(grid.addPoint(-1, 0, 1.0), VelkSurfaceGridStatus::kOk);
    ASSERT_EQ(grid.addPoint(130, 5, 1.0), VelkSurfaceGridStatus::kOk);
    for (VelkSurfaceGridMarks marks : {VelkSurfaceGridMarks(grid, 3), VelkSurfaceGridMarks(3)}) {
        SCOPED_TRACE(marks.denseBits() ? "dense" : "hashed");
        EXPECT_TRUE(marks.mark(130, 5, 1));
        EXPECT_FALSE(marks.mark(130, 5, 1));
        marks.set(-1, 2, 2, true);
        marks.set(5000, -7, 1, true); // outside the rectangle: hashed in both forms
        marks.set(7, 3, 0, true);
        EXPECT_TRUE(marks.test(130, 5, 1));
        EXPECT_FALSE(marks.test(130, 5, 0));
        EXPECT_FALSE(marks.test(130, 5, 2));
        EXPECT_EQ(marked(marks, 1), (std::vector<Node>{{130, 5}, {5000, -7}}));
        EXPECT_EQ(marked(marks, 2), (std::vector<Node>{{-1, 2}}));
        marks.set(130, 5, 1, false);
        EXPECT_EQ(marked(marks, 1), (std::vector<Node>{{5000, -7}}));
        EXPECT_FALSE(marks.forEach(0, [](std::int32_t, std::int32_t) { return false; }));
        marks.clear();
        EXPECT_TRUE(marked(marks, 0).empty());
        EXPECT_TRUE(marked(marks, 1).empty());
    }
    // The records were not touched.
    EXPECT_EQ(grid.getPointRecord(130, 5, false)->flags, VelkSurfaceGridPointRecord::kNewRecordFlags | 0x1u);
}

} // namespace
