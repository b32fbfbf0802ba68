/*
 * Tests the grid implementation directly, without streams or files. It covers the empty state, the
 * checks on spacings and indices, the conversion from positions to lattice indices, and the
 * rectangle that grows around the records. Point numbering, the choice of a cell's triangulation
 * and what survives emptying come after that. Most expected values can be worked out by hand from
 * a small lattice.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "grid/VelkSurfaceGridImp.h"
#include "support/VelkGridFixtures.h"

namespace {

using Record = VelkSurfaceGridPointRecord;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(GridDataModel, ANewGridIsEmpty)
{
    VelkSurfaceGridImp grid;
    // The inverted range, plus to minus infinity, is how an empty grid is told apart: min and max
    // taken with a first elevation both give that elevation.
    EXPECT_EQ(grid.zMin(), kInf);
    EXPECT_EQ(grid.zMax(), -kInf);
    EXPECT_EQ(grid.numCols(), 0);
    EXPECT_EQ(grid.numRows(), 0);
    EXPECT_EQ(grid.maxPointNumber(), 0u);
    EXPECT_EQ(grid.getNumberOfSurfaceTriangles(), 0u);
}

TEST(GridDataModel, SpacingsThatAreNotPositiveBecomeOne)
{
    // NaN compares false with everything and infinity is greater than 0, so a plain test for
    // values of 0 or less would let both through.
    for (const double bad : {0.0, -2.0, kNaN, kInf}) {
        VelkSurfaceGridImp grid(0, 0, 3.0, 3.0, 0.0);
        grid.setSpacing(bad, bad);
        EXPECT_EQ(grid.geometry().xSpacing, 1.0) << bad;
        EXPECT_EQ(grid.geometry().ySpacing, 1.0) << bad;
    }
    // The constructor has to keep the same rule as the setter.
    VelkSurfaceGridImp grid(0, 0, 0.0, -2.0, 0.0);
    EXPECT_EQ(grid.geometry().xSpacing, 1.0);
    EXPECT_EQ(grid.geometry().ySpacing, 1.0);
}

// When the position doesn't fit the index range, the expected indices and line flags are not
// looked at.
struct IjCase {
    const char* name;
    VelkSurfaceGridGeometry geometry;
    double x, y;
    bool fits;
    std::int32_t i, j;
    bool onLineI, onLineJ;
};

TEST(GridDataModel, IndicesFromPositions)
{
    // A quarter turn sends the column direction along +y and the row direction along -x, so node
    // (1, 1) is at x = 100 - 3 = 97 and y = 200 + 2 = 202.
    const VelkSurfaceGridGeometry turned{100, 200, 2, 3, std::numbers::pi / 2};
    const VelkSurfaceGridGeometry unit{};
    const IjCase cases[] = {
        {"node of a turned grid", turned, 97, 202, true, 1, 1, true, true},
        {"just below a line counts as on it", unit, 4.5, 3.0 - 0.00005, true, 4, 3, false, true},
        {"farther below is below", unit, 4.5, 3.0 - 0.0002, true, 4, 2, false, false},
        {"negative cell", unit, -0.5, -7.25, true, -1, -8, false, false},
        {"NaN", unit, kNaN, 0.0, false, 0, 0, false, false},
        {"infinite", unit, 0.0, -kInf, false, 0, 0, false, false},
        {"past the index range", unit, 3e9, 0.0, false, 0, 0, false, false},
        {"largest node index", unit, 2147483646.5, 0.5, true, 2147483646, 0, false, false},
        {"one past it", unit, 2147483647.5, 0.0, false, 0, 0, false, false},
    };
    for (const IjCase& c : cases) {
        SCOPED_TRACE(c.name);
        const VelkSurfaceGridImp grid(c.geometry);
        // 77 is no expected result, so it shows whether a refused position wrote to its output.
        std::int32_t i = 77, j = 77;
        bool onI = false, onJ = false;
        ASSERT_EQ(grid.ijFromXY(c.x, c.y, i, j, &onI, &onJ, 0.0001), c.fits);
        if (!c.fits) {
            EXPECT_EQ(i, 77); // untouched
            continue;
        }
        EXPECT_EQ(i, c.i);
        EXPECT_EQ(j, c.j);
        EXPECT_EQ(onI, c.onLineI);
        EXPECT_EQ(onJ, c.onLineJ);
    }
}

TEST(GridDataModel, RecordCreationWidensTheIndexRectangle)
{
    VelkSurfaceGridImp grid;
    ASSERT_NE(grid.getPointRecord(-1, 5, true), nullptr);
    EXPECT_EQ(grid.colBase(), -1);
    EXPECT_EQ(grid.numCols(), 1);
    EXPECT_EQ(grid.rowBase(), 5);
    EXPECT_EQ(grid.numRows(), 1);
    ASSERT_NE(grid.getPointRecord(3, 2, true), nullptr);
    EXPECT_EQ(grid.colBase(), -1);
    // The columns now run from -1 to 3, which makes five, and the rows from 2 to 5, which makes
    // four. The row base moves down to 2 while the column base stays.
    EXPECT_EQ(grid.numCols(), 5);
    EXPECT_EQ(grid.rowBase(), 2);
    EXPECT_EQ(grid.numRows(), 4);
    // Lookups without creation change nothing.
    EXPECT_EQ(grid.getPointRecord(100, 100, false), nullptr);
    EXPECT_EQ(grid.numCols(), 5);
}

TEST(GridDataModel, IndicesAtTheEndsOfTheRangeMakeNoRecord)
{
    VelkSurfaceGridImp grid;
    // The largest index has no successor, so a cell starting there couldn't name its next node.
    for (const auto& [i, j] : {std::pair{std::numeric_limits<std::int32_t>::max(), 0},
                               std::pair{std::numeric_limits<std::int32_t>::min(), 0},
                               std::pair{0, std::numeric_limits<std::int32_t>::min() + 1}}) {
        EXPECT_EQ(grid.getPointRecord(i, j, true), nullptr);
        EXPECT_EQ(grid.addPoint(i, j, 1.0), VelkSurfaceGridStatus::kFailed);
    }
    EXPECT_EQ(grid.numCols(), 0);
    // No block is left behind either, so the refusal leaves the store as empty as it was.
    EXPECT_EQ(grid.store().entries().size(), 0u);
}

TEST(GridDataModel, PointNumbersAreColumnMajorRanks)
{
    auto grid = velktest::makeFilledGrid({}, 4, -3, 3, 9, [](int, int) { return 1.0; }); // 4 columns, 10 rows
    ASSERT_EQ(grid->numRows(), 10);
    VelkSurfaceGridPoint point;
    point.set(0, 0, {grid->colBase() + 2, grid->rowBase() + 3},
              grid->handleOf(grid->colBase() + 2, grid->rowBase() + 3));
    // Two full columns of ten rows and three rows into the next: 2 * 10 + 3 = 23. Counting starts
    // at the rectangle's base, not at index 0, and the maximum of 4 * 10 = 40 is one above the
    // last rank, 39.
    EXPECT_EQ(grid->getPointNumber(point), 23u);
    EXPECT_EQ(grid->maxPointNumber(), 40u);
    VelkSurfaceGridPoint unset;
    EXPECT_EQ(grid->getPointNumber(unset), VelkSurfaceGridImp::kNoPointNumber);
}

TEST(GridDataModel, MethodOneWinsOverMethodZeroAndTwo)
{
    auto grid = velktest::makeFilledGrid({}, 0, 0, 1, 1, [](int i, int j) { return double(i + 2 * j); });
    // The method flags of a cell sit on its lower left node; two are set at once here to force a
    // choice.
    grid->getPointRecord(0, 0, false)->flags |= Record::kMethod1 | Record::kMethod0;
    VelkSurfaceGridCell cell;
    grid->cellAtIJ(cell, 0, 0);
    VelkSurfaceGridCellTriangles triangles;
    ASSERT_EQ(grid->cellTriangles(cell, triangles), 2);
    // Elevations are i + 2j, so each corner is recognisable by its height. The first triangle
    // joins (0, 0), (1, 0) and (0, 1), which puts the diagonal between the last two.
    EXPECT_EQ(triangles.a(0), KoGePoint3d(0, 0, 0));
    EXPECT_EQ(triangles.b(0), KoGePoint3d(1, 0, 1));
    EXPECT_EQ(triangles.c(0), KoGePoint3d(0, 1, 2));
}

TEST(GridDataModel, EmptyingKeepsGeometryAndOptions)
{
    auto grid = velktest::makeFilledGrid({5, 6, 2, 3, 0.25}, 0, 0, 2, 2, [](int, int) { return 1.0; });
    grid->setGeneralOptions(0x6);
    grid->setExcludeBelow(-4);
    // Makes the current origin (50, 60) differ from the constructed (5, 6), so the two ways of
    // emptying can be told apart below.
    grid->setOrigin(50, 60);
    grid->freePointArrays();
    EXPECT_EQ(grid->numPoints(), 0);
    EXPECT_EQ(grid->numCells(), 0);
    EXPECT_EQ(grid->store().entries().size(), 0u);
    EXPECT_EQ(grid->zMin(), kInf);
    EXPECT_EQ(grid->geometry().originX, 50.0);
    EXPECT_EQ(grid->generalOptions(), 0x6u);
    EXPECT_EQ(grid->excludeBelow(), -4.0);
    // emptyAll also restores the constructed geometry.
    grid->emptyAll(true, true);
    EXPECT_EQ(grid->geometry().originX, 5.0);
    EXPECT_EQ(grid->geometry().orientation, 0.25);
}

} // namespace
