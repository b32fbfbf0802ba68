/*
 * Checks how edits of a stored surface grid change its nodes, its cells and its cached ranges. A
 * small filled grid is built anew for each case, edited once or twice, and then read back through
 * point records, cells, the elevation range and the lattice geometry. The elevations are small
 * whole numbers and the changes are exact in binary, so they are compared with equality. Only
 * lattice values and positions that went through a rotation or scaling get a tolerance. Refused
 * edits are checked as closely as accepted ones: the grid must be left as it was.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <vector>

#include "grid/VelkSurfaceGridImp.h"
#include "platform/geometry/KoGeMatrix3d.h"
#include "support/VelkGridFixtures.h"

namespace {

using Record = VelkSurfaceGridPointRecord;

// Cells (0, 0) to (3, 3), z = 10 + i + 2 j (10 to 22), so the highest point is (4, 4) and the lowest
// (0, 0).
std::unique_ptr<VelkSurfaceGridImp> planeGrid(const VelkSurfaceGridGeometry& geometry = {})
{
    // The bounds are node indices and inclusive: 0 to 4 both ways gives 25 nodes and 16 cells.
    return velktest::makeFilledGrid(geometry, 0, 0, 4, 4,
                                    [](std::int32_t i, std::int32_t j) { return 10.0 + i + 2 * j; });
}

double zAt(VelkSurfaceGridImp& grid, std::int32_t i, std::int32_t j)
{
    // Dereferences the record unchecked, so (i, j) must lie in a stored block. The elevation flag
    // is not consulted either: a deleted point still yields the z left in its record.
    return grid.getPointRecord(i, j, false)->z;
}

bool isActual(VelkSurfaceGridImp& grid, std::int32_t i, std::int32_t j)
{
    VelkSurfaceGridCell cell;
    grid.cellAtIJ(cell, i, j);
    return cell.isActualCell();
}

bool isVisible(VelkSurfaceGridImp& grid, std::int32_t i, std::int32_t j)
{
    VelkSurfaceGridCell cell;
    grid.cellAtIJ(cell, i, j);
    return cell.isVisible();
}

TEST(GridEdit, RaiseLowerMovesEveryPointAndTheRange)
{
    auto grid = planeGrid();
    ASSERT_EQ(grid->raiseLower(2.5), VelkSurfaceStatus::kOk);
    EXPECT_EQ(grid->zMin(), 12.5);
    EXPECT_EQ(grid->zMax(), 24.5);
    for (std::int32_t i = 0; i <= 4; ++i)
        for (std::int32_t j = 0; j <= 4; ++j) EXPECT_EQ(zAt(*grid, i, j), 12.5 + i + 2 * j);
    // Without points there is nothing to shift, yet the call succeeds and the maximum keeps its
    // empty value of minus infinity.
    VelkSurfaceGridImp empty;
    EXPECT_EQ(empty.raiseLower(1.0), VelkSurfaceStatus::kOk);
    EXPECT_EQ(empty.zMax(), -std::numeric_limits<double>::infinity());
}

TEST(GridEdit, DeleteLineHidesTheTwoCellsOfASide)
{
    struct Case {
        const char* name;
        double fi, fj; // lattice position of the delete
        std::vector<std::pair<int, int>> hidden;
    };
    // A side is shared by the cells left and right of it: (2.0, 1.5) lies on i = 2 between j = 1
    // and j = 2, hence cells (1, 1) and (2, 1). On the border i = 4 only one cell exists. Near a
    // node two lines are close at once, and no side is chosen.
    const Case cases[] = {
        {"middle of side i = 2", 2.0, 1.5, {{1, 1}, {2, 1}}},
        {"middle of side j = 3", 0.5, 3.0, {{0, 2}, {0, 3}}},
        {"on the grid's border", 4.0, 0.5, {{3, 0}}},
        {"a quarter spacing off the lines", 2.25, 1.5, {}},
        {"near a node", 2.05, 2.02, {}},
    };
    // Shifted, turned and with unequal spacings, so that mixing up the axes or leaving out the
    // rotation would hit another side.
    const VelkSurfaceGridGeometry g{1000.0, -500.0, 2.0, 3.0, 0.4};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto grid = planeGrid(g);
        // Lattice to world: scale by the spacings, turn by the orientation, add the origin. For
        // (2.0, 1.5) the steps along the turned axes are 4.0 and 4.5.
        const double x =
            g.originX + c.fi * g.xSpacing * std::cos(g.orientation) - c.fj * g.ySpacing * std::sin(g.orientation);
        const double y =
            g.originY + c.fi * g.xSpacing * std::sin(g.orientation) + c.fj * g.ySpacing * std::cos(g.orientation);
        EXPECT_EQ(grid->deleteLineAtXY(x, y),
                  c.hidden.empty() ? VelkSurfaceStatus::kNoEdgeFound : VelkSurfaceStatus::kOk);
        // Looks at all 16 cells, so that a delete hiding too much fails as well as one hiding too
        // little.
        for (std::int32_t i = 0; i < 4; ++i)
            for (std::int32_t j = 0; j < 4; ++j) {
                const bool hidden =
                    std::find(c.hidden.begin(), c.hidden.end(), std::pair<int, int>{i, j}) != c.hidden.end();
                EXPECT_EQ(isVisible(*grid, i, j), !hidden) << i << ", " << j;
            }
    }
}

TEST(GridEdit, DeletePointEndsItsFourCellsAndKeepsCountersAndRange)
{
    auto grid = planeGrid();
    ASSERT_EQ(grid->deletePoint(2, 2), VelkSurfaceGridStatus::kOk);
    for (std::int32_t i = 0; i < 4; ++i)
        for (std::int32_t j = 0; j < 4; ++j)
            EXPECT_EQ(isActual(*grid, i, j), !((i == 1 || i == 2) && (j == 1 || j == 2))) << i << ", " << j;
    // Only the flag goes; the record is still there to be read, which is why the counters below
    // stay at 25 and 16.
    EXPECT_FALSE(grid->getPointRecord(2, 2, false)->flags & Record::kHasElevation);
    EXPECT_EQ(grid->numPoints(), 25);
    EXPECT_EQ(grid->numCells(), 16);
    // The deleted node had z = 16, inside the range, so the maximum of 22 at (4, 4) still stands.
    EXPECT_EQ(grid->zMax(), 22.0);
    // The record stays: a second delete is kOk; where no block is stored there is no point.
    EXPECT_EQ(grid->deletePoint(2, 2), VelkSurfaceGridStatus::kOk);
    EXPECT_EQ(grid->deletePoint(500, 2), VelkSurfaceGridStatus::kNoPoint);
    // The smallest index must be answered like any other place without a block, although negating
    // it or subtracting from it would overflow.
    EXPECT_EQ(grid->deletePoint(std::numeric_limits<std::int32_t>::min(), 0), VelkSurfaceGridStatus::kNoPoint);
}

TEST(GridEdit, ModifyPointKeepsTheRangeExact)
{
    struct Case {
        const char* name;
        std::int32_t i, j;
        double value;
        bool relative;
        VelkSurfaceGridStatus::Status status;
        double z, zMin, zMax; // z of (i, j) after
    };
    // With (4, 4) lowered to 11, the next highest node is (3, 4) at 10 + 3 + 8 = 21. The middle
    // node starts at 16, so -20 relative gives -4. The lowest node raised to 10.5 stays below its
    // neighbour (1, 0) at 11 and remains the minimum.
    const Case cases[] = {
        {"highest point lowered: the range is recomputed", 4, 4, 11.0, false, VelkSurfaceGridStatus::kOk, 11.0, 10.0,
         21.0},
        {"middle point above the range", 2, 2, 25.0, false, VelkSurfaceGridStatus::kOk, 25.0, 10.0, 25.0},
        {"middle point below the range, relatively", 2, 2, -20.0, true, VelkSurfaceGridStatus::kOk, -4.0, -4.0, 22.0},
        {"lowest point raised a little", 0, 0, 0.5, true, VelkSurfaceGridStatus::kOk, 10.5, 10.5, 22.0},
        {"the same value", 4, 4, 22.0, false, VelkSurfaceGridStatus::kOk, 22.0, 10.0, 22.0},
        {"a value that is not finite", 1, 1, std::nan(""), false, VelkSurfaceGridStatus::kFailed, 13.0, 10.0, 22.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto grid = planeGrid();
        EXPECT_EQ(grid->modifyPoint(c.i, c.j, c.value, c.relative), c.status);
        EXPECT_EQ(zAt(*grid, c.i, c.j), c.z);
        EXPECT_EQ(grid->zMin(), c.zMin);
        EXPECT_EQ(grid->zMax(), c.zMax);
    }
}

TEST(GridEdit, ModifyPointWithoutAnElevationChangesNothing)
{
    auto grid = planeGrid();
    // (10, 10) lies in the stored block but was never given a point; (2, 2) lost its point.
    ASSERT_NE(grid->getPointRecord(10, 10, false), nullptr);
    ASSERT_EQ(grid->deletePoint(2, 2), VelkSurfaceGridStatus::kOk);
    // Three ways to have no elevation: a record never filled, a record whose point was deleted,
    // and an index without a stored block, for which the record pointer is null.
    for (const auto& [i, j] : {std::pair{10, 10}, std::pair{2, 2}, std::pair{100, 0}}) {
        SCOPED_TRACE(::testing::Message() << i << ", " << j);
        const Record* before = grid->getPointRecord(i, j, false);
        // Copied by value, because the pointer refers to the grid's live record and would show any
        // change on both sides of the comparison.
        const Record copy = before ? *before : Record{};
        // 1000 is far above the range, so a refused edit that still widened it would show in zMax.
        EXPECT_EQ(grid->modifyPoint(i, j, 1000.0, false), VelkSurfaceGridStatus::kNoPoint);
        if (before) {
            EXPECT_EQ(std::memcmp(&copy, grid->getPointRecord(i, j, false), sizeof copy), 0);
        }
        EXPECT_EQ(grid->zMax(), 22.0);
        EXPECT_EQ(grid->zMin(), 10.0);
    }
}

// Each stored node's position after a transformation is the transformed old position.
void expectNodesMoved(VelkSurfaceGridImp& grid, const VelkSurfaceGridImp& before, const KoGeMatrix3d& m)
{
    for (std::int32_t i = 0; i <= 4; ++i)
        for (std::int32_t j = 0; j <= 4; ++j) {
            double x0, y0, x, y;
            before.nodePosition(i, j, x0, y0);
            grid.nodePosition(i, j, x, y);
            const KoGePoint3d want = m.apply(KoGePoint3d(x0, y0, 0.0));
            EXPECT_NEAR(x, want.x, 1e-9 * (1 + std::fabs(want.x))) << i << ", " << j;
            EXPECT_NEAR(y, want.y, 1e-9 * (1 + std::fabs(want.y))) << i << ", " << j;
            // Only x and y follow the matrix. Elevations stay even for a shift with a z part or a
            // scaling, and the deleted node (4, 4) still holds its 22.
            EXPECT_EQ(zAt(grid, i, j), 10.0 + i + 2 * j);
        }
}

// The grid's range covers exactly its nodes with an elevation.
void expectRangeOfNodes(VelkSurfaceGridImp& grid)
{
    double xMin, yMin, zMin, xMax, yMax, zMax;
    grid.XYZRange(xMin, yMin, zMin, xMax, yMax, zMax);
    double wantXMin = 1e300, wantXMax = -1e300, wantYMin = 1e300, wantYMax = -1e300;
    for (std::int32_t i = 0; i <= 4; ++i)
        for (std::int32_t j = 0; j <= 4; ++j) {
            // Deleted nodes must not count, or the expected range would reach out to (4, 4).
            if (!(grid.getPointRecord(i, j, false)->flags & Record::kHasElevation)) continue;
            double x, y;
            grid.nodePosition(i, j, x, y);
            wantXMin = std::min(wantXMin, x), wantXMax = std::max(wantXMax, x);
            wantYMin = std::min(wantYMin, y), wantYMax = std::max(wantYMax, y);
        }
    // Exact equality on purpose: the range has to come out with the same bits as nodePosition
    // gives.
    EXPECT_EQ(xMin, wantXMin);
    EXPECT_EQ(xMax, wantXMax);
    EXPECT_EQ(yMin, wantYMin);
    EXPECT_EQ(yMax, wantYMax);
}

TEST(GridEdit, TransformMovesTheLatticeWhenItStaysALattice)
{
    struct Case {
        const char* name;
        KoGeMatrix3d matrix;
        VelkSurfaceGridGeometry start;
        double xSpacing, ySpacing, orientation; // expected after
    };
    KoGeMatrix3d stretchX; // x by 3, y by 2
    stretchX.entry[0][0] = 3.0;
    stretchX.entry[1][1] = 2.0;
    // The expected values follow from the start: scaling by 2 turns spacings 2 and 3 into 4 and 6,
    // the stretch gives 2 * 3 and 3 * 2. A turn of 6.0 from 0.5 makes 6.5, which is brought back
    // below a full turn, about 0.217.
    const Case cases[] = {
        {"shift", KoGeMatrix3d::translation({100.0, -50.0, 7.0}), {5, 6, 2, 3, 0.3}, 2, 3, 0.3},
        {"quarter turn",
         KoGeMatrix3d::rotation(std::numbers::pi / 2, {0, 0, 1}, {1, 1, 0}),
         {5, 6, 2, 3, 0.3},
         2,
         3,
         0.3 + std::numbers::pi / 2},
        {"turn past a full turn",
         KoGeMatrix3d::rotation(6.0, {0, 0, 1}),
         {0, 0, 1, 1, 0.5},
         1,
         1,
         6.5 - 2 * std::numbers::pi},
        {"scale 2", KoGeMatrix3d::scaling(2.0, {3, 4, 0}), {5, 6, 2, 3, 0.3}, 4, 6, 0.3},
        {"unequal scale along the grid's axes", stretchX, {5, 6, 2, 3, 0.0}, 6, 6, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto grid = planeGrid(c.start);
        ASSERT_EQ(grid->deletePoint(4, 4), VelkSurfaceGridStatus::kOk); // range and extents without it
        // Taken after the delete and before the move, since the old node positions can't be read
        // from the grid afterwards.
        const VelkSurfaceGridImp before(*grid);
        ASSERT_EQ(grid->transformBy(c.matrix), VelkSurfaceStatus::kOk);
        EXPECT_NEAR(grid->geometry().xSpacing, c.xSpacing, 1e-12);
        EXPECT_NEAR(grid->geometry().ySpacing, c.ySpacing, 1e-12);
        EXPECT_NEAR(grid->geometry().orientation, c.orientation, 1e-12);
        expectNodesMoved(*grid, before, c.matrix);
        expectRangeOfNodes(*grid);
        // The construction geometry stays, for emptyAll.
        EXPECT_EQ(grid->constructionGeometry().xSpacing, c.start.xSpacing);
    }
}

TEST(GridEdit, TransformThatWouldMisplaceNodesIsRefused)
{
    KoGeMatrix3d mirror;
    mirror.entry[0][0] = -1.0;
    KoGeMatrix3d shear;
    shear.entry[0][1] = 0.5;
    KoGeMatrix3d stretch;
    stretch.entry[0][0] = 3.0;
    KoGeMatrix3d flat;
    flat.entry[1][1] = 0.0;
    KoGeMatrix3d infinite = KoGeMatrix3d::translation({std::numeric_limits<double>::infinity(), 0, 0});
    struct Case {
        const char* name;
        KoGeMatrix3d matrix;
        double orientation;
    };
    // None of these results fits an origin, two positive spacings and one angle. Stretching x by 3
    // at orientation 0.4, for instance, turns the axes into (3 cos, sin) and (-3 sin, cos), whose
    // dot product is -8 sin cos, about -2.87, so they are no longer perpendicular.
    const Case cases[] = {
        {"mirror", mirror, 0.0},
        {"shear", shear, 0.0},
        {"unequal scale of a turned grid", stretch, 0.4},
        {"collapse onto a line", flat, 0.0},
        {"infinite shift", infinite, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto grid = planeGrid({5, 6, 2, 3, c.orientation});
        // A copy of the block entries, to show that a refused transformation has not already moved
        // the extents of some blocks.
        const std::vector<VelkSurfaceGridFileBlockEntry> entries = grid->store().entries();
        EXPECT_EQ(grid->transformBy(c.matrix), VelkSurfaceStatus::kFailed);
        EXPECT_EQ(grid->geometry().originX, 5.0);
        EXPECT_EQ(grid->geometry().xSpacing, 2.0);
        EXPECT_EQ(grid->geometry().orientation, c.orientation);
        ASSERT_EQ(grid->store().entries().size(), entries.size());
        for (std::size_t k = 0; k < entries.size(); ++k) EXPECT_EQ(grid->store().entries()[k].xMax, entries[k].xMax);
    }
}

TEST(GridEdit, TransformEmptiesTheExtentOfABlockWithoutPoints)
{
    // Two blocks; the second loses its only point before the grid is moved.
    auto grid = planeGrid();
    ASSERT_EQ(grid->addPoint(100, 0, 1.0), VelkSurfaceGridStatus::kOk);
    ASSERT_EQ(grid->deletePoint(100, 0), VelkSurfaceGridStatus::kOk);
    ASSERT_EQ(grid->transformBy(KoGeMatrix3d::translation({10, 0, 0})), VelkSurfaceStatus::kOk);
    double xMin, yMin, zMin, xMax, yMax, zMax;
    grid->XYZRange(xMin, yMin, zMin, xMax, yMax, zMax);
    // The nodes left span x = 0 to 4 and move to 10 to 14. If the emptied block kept its old
    // extent, the maximum would be 110.
    EXPECT_EQ(xMin, 10.0);
    EXPECT_EQ(xMax, 14.0);
}

} // namespace
