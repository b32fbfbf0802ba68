#include <gtest/gtest.h>

#include <string>

#include "VelkSurfaceGridCell.h"
#include "grid/VelkSurfaceGridImp.h"
#include "support/VelkGridFixtures.h"
#include "support/VelkScopedTempDir.h"

namespace {

using Record = VelkSurfaceGridPointRecord;
using Cell = VelkSurfaceGridCell;
using Locator = VelkSurfaceGridPointLocator;

TEST(GridCellValue, SetTakesTheNodesInRowOrder)
{
    Record records[4] = {{0, Record::kHasElevation, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    VelkSurfaceGridPointDataEx d[4];
    for (int k = 0; k < 4; ++k) d[k].record = &records[k];
    Cell cell;
    EXPECT_FALSE(cell.isSet());
    // Nodes (i, j), (i + 1, j), (i, j + 1), (i + 1, j + 1).
    cell.set(d[0], {5, 6}, 0, 0, d[1], {6, 6}, 1, 0, d[2], {5, 7}, 0, 1, d[3], {6, 7}, 1, 1);
    ASSERT_TRUE(cell.isSet());
    EXPECT_EQ(cell.corner(3).locator.j(), 7);
    EXPECT_EQ(cell.corner(3).locator.i(), 5);
    EXPECT_EQ(cell.corner(2).data.getZ(), 3.0);
    // Not actual: the edge's end points stay as they were; actual: corners e - 1 and e.
    KoGePoint3d start(9, 9, 9), end(9, 9, 9);
    cell.endPointsOfEdge(0, start, end);
    EXPECT_EQ(start, KoGePoint3d(9, 9, 9));
    records[0].flags |= Record::kActualCell;
    cell.endPointsOfEdge(0, start, end);
    EXPECT_EQ(start, KoGePoint3d(0, 1, 2));
    EXPECT_EQ(end, KoGePoint3d(0, 0, 0));
    cell.endPointsOfEdge(4, start, end);
    EXPECT_EQ(start, KoGePoint3d(0, 1, 2));
}

TEST(GridCellValue, FlagsLiveInTheRecordOfCornerZero)
{
    Record corner0{0, Record::kRegularPoint, Record::kNoLink};
    VelkSurfaceGridPointDataEx d;
    d.record = &corner0;
    Cell cell;
    cell.setProcessedFlag(true); // not set: nothing
    EXPECT_EQ(corner0.flags, Record::kRegularPoint);
    cell.set(d, {}, 0, 0, d, {}, 0, 0, d, {}, 0, 0, d, {}, 0, 0);
    cell.setProcessedFlag(true);
    cell.setProcessed2Flag(true);
    EXPECT_TRUE(cell.getProcessedFlag());
    EXPECT_TRUE(cell.getProcessed2Flag());
    struct Side {
        int edge;
        std::uint32_t bit;
    } const sides[] = {{0, 0x10}, {1, 0x80}, {2, 0x40}, {3, 0x20}, {7, 0x20}};
    for (const Side& s : sides) {
        cell.setSideCheckedFlag(s.edge, true);
        EXPECT_TRUE(corner0.flags & s.bit) << s.edge;
        EXPECT_TRUE(cell.getSideCheckedFlag(s.edge));
        cell.setSideCheckedFlag(s.edge, false);
        EXPECT_FALSE(corner0.flags & s.bit) << s.edge;
    }
    EXPECT_FALSE(cell.isVisible());
    corner0.flags |= Record::kActualCell;
    cell.setVisibility(true);
    EXPECT_TRUE(cell.isVisible());
    cell.reset();
    EXPECT_FALSE(cell.getProcessedFlag());
}

TEST(GridCellValue, ParentOfSubCellsIsTheFirstCornerThatIsNoSidePoint)
{
    VelkScopedTempDir dir;
    const auto bytes = velktest::subdividedCellFile();
    writeFileBytes(dir.path() / "cell.grs", std::string(bytes.begin(), bytes.end()));
    VelkSurfaceGridImp grid;
    ASSERT_TRUE(grid.readGRSFile(surfaceFilename(dir.path() / "cell.grs"), 701));
    std::vector<std::pair<const Record*, int>> parents;
    grid.enumCells(
        [](Cell& cell, void* data) {
            VelkSurfaceGridPointDataEx parent;
            Locator locator;
            Locator::VelkSurfaceGridPointLinkIdentifier link;
            cell.parentOfSubCells(parent, locator, link);
            static_cast<std::vector<std::pair<const Record*, int>>*>(data)->push_back({parent.getRecord(), link});
            return true;
        },
        &parents);
    ASSERT_EQ(parents.size(), 4u);
    const Record* midpoint = reinterpret_cast<const Record*>(&grid.subdivisionPoints()[0]);
    // Upper right and upper left come from the midpoint (corners 0 and 1), lower left from the node.
    EXPECT_EQ(parents[0], (std::pair<const Record*, int>{midpoint, 0}));
    EXPECT_EQ(parents[1], (std::pair<const Record*, int>{midpoint, 3}));
    EXPECT_EQ(parents[2], (std::pair<const Record*, int>{grid.getPointRecord(0, 0, false), 0}));
    // Lower right: its corner 0 is a side point, corner 1 the node (1, 0).
    EXPECT_EQ(parents[3], (std::pair<const Record*, int>{grid.getPointRecord(1, 0, false), 3}));

    // The index of each kind of point in its own array, and a node's rank.
    EXPECT_EQ(grid.extraPointIndex(grid.subLinkData(grid.handleOf(0, 0), Locator::kUpperRight)), 0);
    const VelkSurfaceGridPointDataEx m = grid.subLinkData(grid.handleOf(0, 0), Locator::kUpperRight);
    EXPECT_EQ(grid.extraPointIndex(grid.sideLinkData(m, Locator::kTopSide)), 3);
    EXPECT_EQ(grid.extraPointIndex(grid.handleOf(1, 1)), 3);
    EXPECT_EQ(grid.extraPointIndex(VelkSurfaceGridPointDataEx{}), -1);
    EXPECT_EQ(grid.subLinkData(grid.handleOf(1, 1), Locator::kUpperRight).record, nullptr);
    EXPECT_EQ(grid.sideLinkData(m, Locator::kUpperLeft).secondRecord, nullptr);
}

TEST(GridCellValue, VisibleNodesAndCommonVisibleEdges)
{
    auto grid = velktest::makeFilledGrid({}, 0, 0, 2, 1, [](int, int) { return 1.0; }); // cells (0, 0), (1, 0)
    velktest::setCellVisible(*grid, 1, 0, false);
    VelkSurfaceGridPoint node;
    node.set(2, 0, {2, 0}, grid->handleOf(2, 0));
    EXPECT_FALSE(grid->pointIsVisible(&node)); // only the hidden cell has it
    node.set(1, 0, {1, 0}, grid->handleOf(1, 0));
    EXPECT_TRUE(grid->pointIsVisible(&node));
    EXPECT_EQ(grid->getGridPointData({1, 0}).i, 1);
    EXPECT_EQ(grid->getGridPointData({7, 7}).owner, nullptr);

    Cell left, right;
    grid->cellAtIJ(left, 0, 0);
    grid->cellAtIJ(right, 1, 0);
    bool onCommon = false;
    // The shared side, named from both cells: common, and visible since the left cell is.
    EXPECT_TRUE(grid->onCommonVisibleEdge(left, 2, 4, right, 0, 4, onCommon));
    EXPECT_TRUE(onCommon);
    // Two corners of the hidden cell joined by its right side: common, across it nothing visible.
    EXPECT_FALSE(grid->onCommonVisibleEdge(right, 4, 1, right, 4, 2, onCommon));
    EXPECT_TRUE(onCommon);
    // Corners 0 and 2 of the hidden cell share no side.
    EXPECT_FALSE(grid->onCommonVisibleEdge(right, 4, 0, right, 4, 2, onCommon));
    EXPECT_FALSE(onCommon);
}

} // namespace
