/*
 * Checks how the grid grows as points are added one node at a time: when a cell comes into being,
 * and which additions are reported, dropped or refused. The tests feed a grid with addPoint or
 * setGridStructure and then read counters, ranges and raw point records back. Those that watch for
 * rejected points register a Reports object through recordingCallbacks before the first addition,
 * since the callbacks write into it. The failure test compares a dump of the grid's internals
 * before and after, so that a partial change shows too.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "grid/VelkSurfaceGridImp.h"
#include "support/VelkGridFixtures.h"

namespace {

using Record = VelkSurfaceGridPointRecord;

struct Reports {
    std::vector<std::array<double, 4>> duplicates;
    std::vector<std::array<double, 3>> tooLow, tooHigh;
};

// The lambdas capture nothing and reach their target through the data argument. The result holds
// the address of reports without owning it, so reports must still exist whenever the grid may call
// back. In a duplicate entry the stored elevation comes before the rejected one.
VelkSurface::VelkSurfaceBuildCallbacks recordingCallbacks(Reports& reports)
{
    VelkSurface::VelkSurfaceBuildCallbacks callbacks;
    callbacks.duplicatePoint = [](double x, double y, double kept, double added, void* data) {
        static_cast<Reports*>(data)->duplicates.push_back({x, y, kept, added});
    };
    callbacks.duplicatePointData = &reports;
    callbacks.pointExcludedTooLow = [](double x, double y, double z, void* data) {
        static_cast<Reports*>(data)->tooLow.push_back({x, y, z});
    };
    callbacks.pointExcludedTooLowData = &reports;
    callbacks.pointExcludedTooHigh = [](double x, double y, double z, void* data) {
        static_cast<Reports*>(data)->tooHigh.push_back({x, y, z});
    };
    callbacks.pointExcludedTooHighData = &reports;
    return callbacks;
}

TEST(GridBuild, ACellBecomesActualAndVisibleWithItsFourthCornerInAnyOrder)
{
    std::array<int, 4> order = {0, 1, 2, 3};
    const std::int32_t corners[4][2] = {{3, -2}, {4, -2}, {4, -1}, {3, -1}};
    int orders = 0;
    // order starts sorted, so next_permutation runs through 4! = 24 insertion orders before it
    // wraps round and returns false; the count after the loop confirms that none was skipped.
    do {
        VelkSurfaceGridImp grid(10, 20, 2, 3, 0.5);
        for (int k = 0; k < 4; ++k) {
            ASSERT_EQ(grid.addPoint(corners[order[k]][0], corners[order[k]][1], k), VelkSurfaceGridStatus::kOk);
            EXPECT_EQ(grid.numCells(), k == 3 ? 1 : 0);
        }
        VelkSurfaceGridCell cell;
        grid.cellAtIJ(cell, 3, -2);
        EXPECT_TRUE(cell.isActualCell());
        EXPECT_TRUE(cell.isVisible());
        // A cell's method sits in flag bits of its lower-left node's record, which is why the
        // record of node (3, -2) is read for cell (3, -2).
        EXPECT_EQ(grid.getPointRecord(3, -2, false)->flags & Record::kMethodMask, Record::kMethod2);
        // No neighbour of it became actual.
        std::int32_t actual = 0;
        grid.enumCells([](VelkSurfaceGridCell&, void* n) { return ++*static_cast<std::int32_t*>(n), true; }, &actual);
        EXPECT_EQ(actual, 1);
        ++orders;
    } while (std::next_permutation(order.begin(), order.end()));
    EXPECT_EQ(orders, 24);
}

TEST(GridBuild, ASecondElevationAtANodeIsReportedAndNotStored)
{
    VelkSurfaceGridImp grid(0, 0, 2, 2, 0);
    Reports reports;
    grid.setBuildCallbacks(recordingCallbacks(reports));
    EXPECT_EQ(grid.addPoint(1, 1, 5.0), VelkSurfaceGridStatus::kOk);
    EXPECT_EQ(grid.addPoint(1, 1, 6.0), VelkSurfaceGridStatus::kPointExists);
    ASSERT_EQ(reports.duplicates.size(), 1u);
    // Callbacks get positions, not indices: with a spacing of 2 and origin 0, node (1, 1) lies at
    // (2, 2). Then come the kept 5 and the rejected 6.
    EXPECT_EQ(reports.duplicates[0], (std::array<double, 4>{2, 2, 5, 6}));
    EXPECT_EQ(grid.getPointRecord(1, 1, false)->z, 5.0);
    EXPECT_EQ(grid.numPoints(), 1);
}

TEST(GridBuild, ExclusionLimitsActOnlyWhileTheElevationTestIsOn)
{
    VelkSurfaceGridImp grid;
    Reports reports;
    grid.setBuildCallbacks(recordingCallbacks(reports));
    grid.setGeneralOptions(VelkSurfaceGrid::kExcludeElevationsLessThan |
                           VelkSurfaceGrid::kExcludeElevationsGreaterThan);
    grid.setExcludeBelow(10.0);
    grid.setExcludeAbove(20.0);
    EXPECT_EQ(grid.addPoint(0, 0, 9.99), VelkSurfaceGridStatus::kOk); // test flag off: stored
    grid.setTestPointElevationInRange(true);
    // An excluded elevation still returns kOk, so a caller learns of the rejection from the
    // callback and not from the status.
    EXPECT_EQ(grid.addPoint(1, 0, 9.99), VelkSurfaceGridStatus::kOk);
    EXPECT_EQ(grid.addPoint(2, 0, 10.0), VelkSurfaceGridStatus::kOk);
    EXPECT_EQ(grid.addPoint(3, 0, 20.01), VelkSurfaceGridStatus::kOk);
    EXPECT_EQ(grid.addPoint(4, 0, 20.0), VelkSurfaceGridStatus::kOk);
    EXPECT_EQ(reports.tooLow, (std::vector<std::array<double, 3>>{{1, 0, 9.99}}));
    EXPECT_EQ(reports.tooHigh, (std::vector<std::array<double, 3>>{{3, 0, 20.01}}));
    // The limits themselves are allowed: 10.0 and 20.0 are stored. With the 9.99 added at (0, 0)
    // before the test was on, that makes three points.
    EXPECT_EQ(grid.numPoints(), 3);
    EXPECT_EQ(grid.getPointRecord(1, 0, false)->flags & Record::kHasElevation, 0u);
}

TEST(GridBuild, TheDataClipDropsNodesOutsideItSilently)
{
    VelkSurfaceGridImp grid;
    Reports reports;
    grid.setBuildCallbacks(recordingCallbacks(reports));
    KoArray<KoGePoint3d> clip;
    for (const KoGePoint3d& p :
         {KoGePoint3d(-0.5, -0.5, 0), KoGePoint3d(2.5, -0.5, 0), KoGePoint3d(2.5, 2.5, 0), KoGePoint3d(-0.5, 2.5, 0)})
        clip.append(p);
    ASSERT_EQ(grid.setDataClip(clip), VelkSurfaceStatus::kOk);
    EXPECT_EQ(grid.addPoint(5, 5, 1.0), VelkSurfaceGridStatus::kOk);
    EXPECT_EQ(grid.addPoint(1, 1, 1.0), VelkSurfaceGridStatus::kOk);
    EXPECT_EQ(grid.numPoints(), 1);
    EXPECT_EQ(grid.getPointRecord(5, 5, false)->flags & Record::kHasElevation, 0u);
    EXPECT_TRUE(reports.duplicates.empty() && reports.tooLow.empty() && reports.tooHigh.empty());
}

TEST(GridBuild, CountersAndRangeFollowTheAdditions)
{
    VelkSurfaceGridImp grid;
    grid.addPoint(-3, 4, 5.0);
    EXPECT_EQ(grid.colBase(), -3);
    EXPECT_EQ(grid.rowBase(), 4);
    EXPECT_EQ(grid.numCols(), 1);
    EXPECT_EQ(grid.numRows(), 1);
    grid.addPoint(-2, 4, -2.0);
    grid.addPoint(0, 0, -1e20); // the no-elevation mark is an elevation like any other here
    EXPECT_EQ(grid.zMin(), -1e20);
    EXPECT_EQ(grid.zMax(), 5.0);
    EXPECT_EQ(grid.numPoints(), 3);
}

// The grid's stream: everything a failed addition must leave as it was.
std::vector<unsigned char> state(const VelkSurfaceGridImp& grid)
{
    return velktest::gridInternals(grid, 701);
}

TEST(GridBuild, FarSparseAndNonFiniteAdditionsFailAndChangeNothing)
{
    auto grid = velktest::makeFilledGrid({}, 0, 0, 2, 2, [](int i, int j) { return double(i * j); });
    const auto before = state(*grid);
    const std::size_t entries = grid->store().entries().size();
    // The two non-finite cases aim at node (1, 5), outside rows 0 to 2 of the filled grid: if
    // addPoint widened the rectangle before testing z, the dump would differ. The last index of
    // the int32 range fails as well, although its elevation is fine.
    struct Case {
        const char* name;
        std::int32_t i, j;
        double z;
    } const cases[] = {
        {"one point far off", 1000000, 1000000, 1.0},
        {"far below", 0, -100000000, 1.0},
        {"NaN elevation", 1, 5, std::nan("")},
        {"infinite elevation", 1, 5, -std::numeric_limits<double>::infinity()},
        {"end of the index range", std::numeric_limits<std::int32_t>::max(), 0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(grid->addPoint(c.i, c.j, c.z), VelkSurfaceGridStatus::kFailed);
        EXPECT_EQ(state(*grid), before);
        EXPECT_EQ(grid->store().entries().size(), entries);
    }
}

TEST(GridBuild, GridStructureSetsTheRectangleAndTheBlockOrigin)
{
    VelkSurfaceGridImp grid;
    // The box is measured in cells and holds one more node than cells in each direction: 100 / 10
    // + 1 = 11 columns, 50 / 10 + 1 = 6 rows.
    grid.setGridStructure({0, 0, 10, 10, 0}, KoGePoint3d(0, 0, 0), KoGePoint3d(100, 50, 0));
    EXPECT_EQ(grid.colBase(), 0);
    EXPECT_EQ(grid.numCols(), 11);
    EXPECT_EQ(grid.rowBase(), 0);
    EXPECT_EQ(grid.numRows(), 6);

    // An empty store takes its block origin from the rectangle, so far grids cost no far table.
    grid.setGridStructure({0, 0, 1, 1, 0}, KoGePoint3d(999950, -1000050, 0), KoGePoint3d(1000050, -999950, 0));
    EXPECT_EQ(grid.colBase(), 999950);
    // Block origins are rounded down to a multiple of 64, also below zero: 999950 goes to 15624 *
    // 64 = 999936 and -1000050 to -15626 * 64 = -1000064. The point added next is 54 nodes from
    // this origin both ways, inside the first block, hence the single entry.
    EXPECT_EQ(grid.store().iOrigin(), 999936);
    EXPECT_EQ(grid.store().jOrigin(), -1000064);
    EXPECT_EQ(grid.addPoint(999990, -1000010, 1.0), VelkSurfaceGridStatus::kOk);
    EXPECT_EQ(grid.store().entries().size(), 1u);

    // With records stored the block origin stays and the rectangle only widens.
    grid.setGridStructure({0, 0, 1, 1, 0}, KoGePoint3d(999990, -1000010, 0), KoGePoint3d(999995, -1000005, 0));
    EXPECT_EQ(grid.store().iOrigin(), 999936);
    EXPECT_EQ(grid.colBase(), 999950);
    EXPECT_EQ(grid.numCols(), 101);
    EXPECT_EQ(grid.getPointRecord(999990, -1000010, false)->z, 1.0);

    // A box past the index limits keeps the rectangle; the geometry is taken.
    grid.setGridStructure({0, 0, 2, 1, 0}, KoGePoint3d(0, 0, 0), KoGePoint3d(1e12, 1e12, 0));
    EXPECT_EQ(grid.numCols(), 101);
    EXPECT_EQ(grid.geometry().xSpacing, 2.0);
    grid.setGridStructure({0, 0, 1, 1, 0}, KoGePoint3d(std::nan(""), 0, 0), KoGePoint3d(1, 1, 0));
    EXPECT_EQ(grid.numCols(), 101);
}

// The mark starts clear, can be set and cleared again, and setting it where no record exists is
// ignored, so reading it there still gives false.
TEST(GridBuild, NodeProcessedMark)
{
    VelkSurfaceGridImp grid;
    grid.addPoint(0, 0, 1.0);
    EXPECT_FALSE(grid.getPointProcessedFlag(0, 0));
    grid.setPointProcessedFlag(0, 0, true);
    EXPECT_TRUE(grid.getPointProcessedFlag(0, 0));
    grid.setPointProcessedFlag(0, 0, false);
    EXPECT_FALSE(grid.getPointProcessedFlag(0, 0));
    grid.setPointProcessedFlag(500, 500, true); // no record: nothing
    EXPECT_FALSE(grid.getPointProcessedFlag(500, 500));
}

} // namespace
