/*
 * Checks a surface grid through its public handle: snapshots, copies, lattice compatibility, index
 * and coordinate conversion, cell queries and the callback for duplicate points. Several tests
 * fill a small lattice whose heights encode the node indices, so a wrong node or swapped axes show
 * up as a wrong z. The snapshot tests treat the live points and the snapshot as two separate
 * states and tell them apart by their point counts. Within a test the calls build on the state
 * left by earlier ones, so moving a line changes the expected numbers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>
#include <string>

#include "VelkSurfaceGrid.h"
#include "VelkSurfaceGridCallbackSetter.h"
#include "platform/geometry/KoGeLineSeg3d.h"

namespace {

using Record = VelkSurfaceGridPointRecord;

// A grid of cols x rows cells on spacings 2 and 3, z = i + 10 j.
std::unique_ptr<VelkSurfaceGrid> makeGrid(int cols, int rows)
{
    // The arguments are origin, then spacings, then rotation in radians. isCompatibleWith takes
    // the spacings before the origin.
    auto grid = std::make_unique<VelkSurfaceGrid>(0, 0, 2, 3, 0);
    // Both loops include their upper bound, since cols cells need cols + 1 nodes: makeGrid(2, 1)
    // adds 3 x 2 = 6 points.
    for (int i = 0; i <= cols; ++i)
        for (int j = 0; j <= rows; ++j) EXPECT_EQ(grid->addPoint(i, j, i + 10.0 * j), VelkSurfaceGridStatus::kOk);
    return grid;
}

std::wstring nameOf(const VelkSurface& surface)
{
    // getName hands out a heap copy that the caller releases with free. A pointer that stays null
    // becomes an empty string, and free accepts null.
    wchar_t* copy = nullptr;
    surface.getName(&copy);
    std::wstring name = copy ? copy : L"";
    std::free(copy);
    return name;
}

// Only the number of calls matters here. data must point to an int that is still alive whenever a
// duplicate is added.
void noteDuplicate(double, double, double, double, void* data)
{
    ++*static_cast<int*>(data);
}

TEST(GridHandle, RestoringASnapshotKeepsTheLiveSettings)
{
    auto grid = makeGrid(2, 2);
    ASSERT_EQ(grid->restoreSnapshot(), VelkSurfaceStatus::kNoSnapshot);
    ASSERT_EQ(grid->createSnapshot(), VelkSurfaceStatus::kOk);
    // From here the live grid departs from the snapshot by a tenth point and by new settings. The
    // restore has to undo the first and leave the second alone.
    grid->addPoint(7, 7, 1.0);
    grid->setName(L"site");
    grid->setDescription(L"levels");
    grid->setGeneralOptions(VelkSurfaceGrid::kExcludeElevationsGreaterThan);
    grid->setExcludePointsWithElevationsGreaterThan(99.0);
    grid->setTestPointElevationInRange(true);
    int duplicates = 0;
    VelkSurface::VelkSurfaceBuildCallbacks callbacks;
    callbacks.duplicatePoint = noteDuplicate;
    callbacks.duplicatePointData = &duplicates;
    grid->setSurfaceBuildCallbacks(&callbacks);

    ASSERT_EQ(grid->restoreSnapshot(), VelkSurfaceStatus::kOk);
    EXPECT_TRUE(grid->hasSnapshot());
    EXPECT_EQ(grid->numPoints(), 9); // the snapshot's points
    VelkSurfaceGridPoint point;
    EXPECT_FALSE(grid->gridPointAtIJ(point, 7, 7));
    ASSERT_TRUE(grid->gridPointAtIJ(point, 2, 1));
    EXPECT_EQ(point.getZ(), 12.0);
    EXPECT_EQ(nameOf(*grid), L"site");
    EXPECT_STREQ(grid->getDescription(nullptr), L"levels");
    EXPECT_EQ(grid->getGeneralOptions(), VelkSurfaceGrid::kExcludeElevationsGreaterThan);
    EXPECT_EQ(grid->getExcludePointsWithElevationsGreaterThan(), 99.0);
    EXPECT_TRUE(grid->getTestPointElevationInRange());
    // The node is occupied, so the point is refused; the counter reaching 1 shows that callbacks
    // registered after the snapshot also outlast the restore.
    EXPECT_EQ(grid->addPoint(0, 0, 3.0), VelkSurfaceGridStatus::kPointExists);
    EXPECT_EQ(duplicates, 1);
}

TEST(GridHandle, SnapshotEditsAndOutOfOrderCalls)
{
    auto grid = makeGrid(1, 1);
    grid->startEditSnapshot(); // no snapshot: nothing happens
    grid->endEditSnapshot();   // no edit: nothing happens
    EXPECT_EQ(grid->numPoints(), 4);
    EXPECT_FALSE(grid->hasSnapshot());

    grid->createSnapshot();
    // Editing makes the snapshot the current data, so hasSnapshot answers false and addPoint works
    // on it until endEditSnapshot brings back the four live points. The fifth point appears only
    // after the restore.
    grid->startEditSnapshot();
    EXPECT_FALSE(grid->hasSnapshot());
    grid->addPoint(5, 5, 1.0); // edits the snapshot
    grid->startEditSnapshot(); // already editing: nothing happens
    grid->endEditSnapshot();
    EXPECT_EQ(grid->numPoints(), 4);
    ASSERT_TRUE(grid->hasSnapshot());
    grid->restoreSnapshot();
    EXPECT_EQ(grid->numPoints(), 5);
    EXPECT_EQ(grid->removeSnapshot(), VelkSurfaceStatus::kOk);
    EXPECT_FALSE(grid->hasSnapshot());
}

TEST(GridHandle, CopiesCarryTheSnapshotButNotTheName)
{
    auto grid = makeGrid(2, 1);
    grid->setName(L"original");
    grid->createSnapshot();
    grid->addPoint(9, 9, 0.0);
    // clone returns a raw pointer that the caller owns. The copy has 6 lattice points plus the
    // late one, and drops to 6 once its own snapshot is restored.
    std::unique_ptr<VelkSurface> clone(grid->clone());
    auto& copy = static_cast<VelkSurfaceGrid&>(*clone);
    EXPECT_FALSE(copy.isNamed());
    EXPECT_EQ(copy.numPoints(), 7);
    ASSERT_TRUE(copy.hasSnapshot());
    copy.restoreSnapshot();
    EXPECT_EQ(copy.numPoints(), 6);

    VelkSurfaceGrid assigned;
    assigned = *grid;
    EXPECT_EQ(assigned.numPoints(), 7);
    EXPECT_TRUE(assigned.hasSnapshot());
    VelkSurfaceGrid& alias = assigned;
    assigned = alias; // itself: nothing changes
    EXPECT_EQ(assigned.numPoints(), 7);
    EXPECT_TRUE(assigned.hasSnapshot());
}

TEST(GridHandle, CompatibleLatticesShareTheirNodes)
{
    const VelkSurfaceGrid grid(10, 20, 2, 3, 0.3);
    double x, y;
    // Node (4, -5) lies 8 along the turned x axis and -15 along the turned y axis, at about
    // (22.08, 8.03). A lattice starting there has the same nodes under other indices.
    grid.xyFromIJ(4, -5, x, y);
    const double pi = std::numbers::pi;
    struct Case {
        const char* name;
        double xs, ys, ox, oy, turn;
        bool compatible;
    } const cases[] = {
        {"itself", 2, 3, 10, 20, 0.3, true},
        {"origin on another node", 2, 3, x, y, 0.3, true},
        {"turned by pi", 2, 3, 10, 20, 0.3 + pi, true},
        {"turned by -pi", 2, 3, 10, 20, 0.3 - pi, true},
        {"quarter turn, spacings swapped", 3, 2, 10, 20, 0.3 + pi / 2, true},
        {"three quarter turns, swapped", 3, 2, 10, 20, 0.3 - pi / 2, true},
        {"quarter turn, not swapped", 2, 3, 10, 20, 0.3 + pi / 2, false},
        {"origin half a spacing off", 2, 3, 10 + std::cos(0.3), 20 + std::sin(0.3), 0.3, false},
        {"other spacing", 2, 3.0000001, 10, 20, 0.3, false},
        {"an eighth turn", 2, 3, 10, 20, 0.3 + pi / 4, false},
    };
    // A half turn maps the axes onto themselves, so the spacings keep their places. After a
    // quarter turn the new x axis runs along the old y axis and needs its spacing of 3. The origin
    // moved by (cos 0.3, sin 0.3) lies 1 along an axis spaced 2, between two nodes.
    for (const Case& c : cases)
        EXPECT_EQ(grid.isCompatibleWith(c.xs, c.ys, c.ox, c.oy, c.turn), c.compatible) << c.name;

    // A square lattice turned by 45 or 135 degrees has no node but the origin in common.
    const VelkSurfaceGrid square(0, 0, 1, 1, 0);
    EXPECT_FALSE(square.isCompatibleWith(1, 1, 0, 0, pi / 4));
    EXPECT_FALSE(square.isCompatibleWith(1, 1, 0, 0, 3 * pi / 4));
    EXPECT_TRUE(square.isCompatibleWith(1, 1, 0, 0, pi / 2));
}

TEST(GridHandle, StructureMembers)
{
    VelkSurfaceGrid grid;
    grid.setSpacing(0, 5);
    EXPECT_EQ(grid.XSpacing(), 1.0);
    EXPECT_EQ(grid.YSpacing(), 5.0);
    EXPECT_EQ(grid.gridVersionNumber(), 1);
    EXPECT_FALSE(grid.reConfigureSurface());
    grid.setOrigin(1, 2);
    grid.setOrientation(std::numbers::pi / 2);
    double x, y;
    // Node (1, 1) is (1, 5) before turning. The quarter turn makes it (-5, 1), and adding the
    // origin (1, 2) gives (-4, 3).
    grid.xyFromIJ(1, 1, x, y);
    EXPECT_NEAR(x, -4.0, 1e-12);
    EXPECT_NEAR(y, 3.0, 1e-12);
    std::int32_t i = 0, j = 0;
    EXPECT_TRUE(grid.ijFromXY(x, y, i, j));
    EXPECT_EQ(i, 1);
    EXPECT_EQ(j, 1);
    EXPECT_FALSE(grid.ijFromXY(std::nan(""), 0, i, j));
    // The range takes the extremes of i and j separately, so its corners need not hold points:
    // (-2, 1) is empty here.
    grid.addPoint(-2, 3, 0.0);
    grid.addPoint(4, 1, 0.0);
    std::int32_t iMin, jMin, iMax, jMax;
    grid.indexRange(iMin, jMin, iMax, jMax);
    EXPECT_EQ(iMin, -2);
    EXPECT_EQ(jMin, 1);
    EXPECT_EQ(iMax, 4);
    EXPECT_EQ(jMax, 3);
    // Edges and corners follow each other counterclockwise, so the right edge ends at the upper
    // right corner.
    EXPECT_EQ(VelkSurfaceGrid::nextEdge(VelkSurfaceGrid::kTopEdge), VelkSurfaceGrid::kLeftEdge);
    EXPECT_EQ(VelkSurfaceGrid::nextEdge(VelkSurfaceGrid::kNoCellEdge), VelkSurfaceGrid::kNoCellEdge);
    EXPECT_EQ(VelkSurfaceGrid::nextPoint(VelkSurfaceGrid::kRightEdge), VelkSurfaceGrid::kUpperRight);
}

TEST(GridHandle, CellMembers)
{
    auto grid = makeGrid(1, 1);
    VelkSurfaceGridCell cell;
    EXPECT_FALSE(grid->cellAtIJ(3, 3, cell));
    EXPECT_FALSE(cell.isSet());
    EXPECT_EQ(grid->setVisibility(cell, false), VelkSurfaceGridStatus::kCellNotSet);
    // The far corners of this cell would need index i + 1, which an int32 cannot hold.
    EXPECT_FALSE(grid->cellAtIJ(std::numeric_limits<std::int32_t>::max(), 0, cell));
    ASSERT_TRUE(grid->cellAtIJ(0, 0, cell));
    EXPECT_EQ(grid->subdivideCell(cell, 0, nullptr, nullptr, nullptr, nullptr), VelkSurfaceGridStatus::kFailed);

    VelkSurfaceGridPoint p00, p10, p01, p11;
    ASSERT_TRUE(VelkSurfaceGrid::cellCorners(cell, p00, p10, p01, p11));
    EXPECT_EQ(KoGePoint3d(p10), KoGePoint3d(2, 0, 1));
    EXPECT_EQ(KoGePoint3d(p01), KoGePoint3d(0, 3, 10));
    EXPECT_EQ(KoGePoint3d(p11), KoGePoint3d(2, 3, 11));

    KoArray<KoGePoint3d> a, b, c;
    // The arrays run in parallel: the entries at one index of a, b and c are the corners of one
    // triangle.
    EXPECT_TRUE(grid->trianglesForCell(cell, a, b, c));
    EXPECT_EQ(a.length(), 4);
    std::int32_t triangles = 0;
    EXPECT_TRUE(grid->enumTriangles(
        [](KoArray<KoGePoint3d>& corners, void* n) { return corners.length() == 3 && ++*static_cast<int*>(n) > 0; },
        &triangles));
    EXPECT_EQ(triangles, 4);
    EXPECT_EQ(grid->getNumberOfSurfaceTriangles(), 4u);

    // A record without a method bit: no triangles, the midpoint keeps z, the method reads as 2.
    grid->setTriangulationMethod(cell, VelkSurfaceGrid::kDiagonal13);
    VelkSurfaceGrid::GridCellTriangulation method;
    ASSERT_TRUE(grid->getTriangulationMethod(cell, method));
    EXPECT_EQ(method, VelkSurfaceGrid::kDiagonal13);
    // The method is kept in flag bits on the record of the cell's corner 0. Clearing them through
    // the cell reaches the grid's own data, as the failing enumTriangles below shows.
    cell.corner(0).data.getRecord()->flags &= ~Record::kMethodMask;
    ASSERT_TRUE(grid->getTriangulationMethod(cell, method));
    EXPECT_EQ(method, VelkSurfaceGrid::kFourTriangles);
    EXPECT_TRUE(grid->trianglesForCell(cell, a, b, c));
    EXPECT_EQ(a.length(), 0);
    double x, y, z = -7;
    EXPECT_TRUE(VelkSurfaceGrid::cellMidPoint(cell, x, y, z));
    EXPECT_EQ(z, -7);
    EXPECT_EQ(x, 1.0);
    EXPECT_FALSE(grid->enumTriangles([](KoArray<KoGePoint3d>&, void*) { return true; },
                                     nullptr)); // a visible cell without triangles

    EXPECT_EQ(grid->setVisibility(cell, false), VelkSurfaceGridStatus::kOk);
    EXPECT_FALSE(cell.isVisible());
    VelkSurfaceGrid::VelkSurfaceGridCellEdge edge;
    VelkSurfaceGrid::VelkSurfaceGridCellPoint corner;
    // A hidden cell can still be located. (1, 0) is the middle of the side from (0, 0) to (2, 0).
    // The miss that follows resets edge instead of keeping this answer.
    EXPECT_TRUE(grid->locateXY(1.0, 0.0, cell, edge, corner, 1e-4));
    EXPECT_EQ(edge, VelkSurfaceGrid::kBottomEdge);
    EXPECT_FALSE(grid->locateXY(50.0, 50.0, cell, edge, corner, 1e-4));
    EXPECT_EQ(edge, VelkSurfaceGrid::kNoCellEdge);
    EXPECT_EQ(corner, VelkSurfaceGrid::kNoCellPoint);
}

TEST(GridHandle, CallbackSetterRestoresTheGridsCallbacks)
{
    VelkSurfaceGrid grid;
    int duplicates = 0;
    VelkSurface::VelkSurfaceBuildCallbacks mine;
    mine.duplicatePoint = noteDuplicate;
    mine.duplicatePointData = &duplicates;
    grid.setSurfaceBuildCallbacks(&mine);
    grid.addPoint(0, 0, 1);
    {
        // While quiet lives, the grid's own callbacks are set aside, so a repeated node leaves
        // duplicates at 0. A callback given to quiet lasts for this block, and the destructor puts
        // the earlier set back.
        VelkSurfaceGridCallbackSetter quiet(&grid, false);
        EXPECT_EQ(quiet.grid(), &grid);
        grid.addPoint(0, 0, 2);
        EXPECT_EQ(duplicates, 0);
        int other = 0;
        quiet.setDuplicatePointCallback(noteDuplicate, &other);
        grid.addPoint(0, 0, 3);
        EXPECT_EQ(other, 1);
    }
    grid.addPoint(0, 0, 4);
    EXPECT_EQ(duplicates, 1);
}

TEST(GridHandle, LaterLayersAnswerNothingDone)
{
    auto grid = makeGrid(1, 1);
    double z = 5;
    // The failing call still writes z, so the 5 is lost.
    EXPECT_EQ(grid->findElevationAtXYByNaturalNeighbor(1, 1, z), VelkSurfaceStatus::kFailed);
    EXPECT_EQ(z, 0.0);
    EXPECT_EQ(grid->LODManager(VelkSurface::kLODTriangles, true), nullptr);
}

} // namespace
