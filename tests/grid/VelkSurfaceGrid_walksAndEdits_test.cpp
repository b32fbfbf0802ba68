/*
 * Drives a grid of 3 x 3 cells through its own class and through the VelkSurface interface, first
 * with walks and polygon enumerations, then with edits. The nodes lie 2 apart from (100, 200),
 * with z = 1 + i. From addBoundary on, the steps change the grid and rely on one another, so their
 * order matters.
 */
#include <gtest/gtest.h>

#include <vector>

#include "VelkSurfaceGrid.h"
#include "platform/geometry/KoGeLineSeg3d.h"
#include "platform/geometry/KoGeMatrix3d.h"

namespace {

// The handle and the surface interface reach the grid's walks, boundaries, edits and polygon
// enumerations; their behaviour is tested on the implementation.
TEST(GridHandle, ReachesWalksBoundariesEditsAndPolygonEnumerations)
{
    VelkSurfaceGrid grid(100, 200, 2, 2, 0);
    for (std::int32_t i = 0; i <= 3; ++i)
        for (std::int32_t j = 0; j <= 3; ++j) ASSERT_EQ(grid.addPoint(i, j, 1.0 + i), VelkSurfaceGridStatus::kOk);
    VelkSurface& surface = grid;

    // The line crosses grid lines at x = 102, 104 and 106. Its end at 107 is reported although it
    // lies past the last node, whereas findPointsAlongLine below keeps just 101, 102, 104 and 106.
    int reports = 0;
    EXPECT_TRUE(grid.enumPointsAlongLine(
        101, 201, 107, 201,
        [](VelkSurfaceGridCell&, VelkSurfaceGrid::VelkSurfaceGridCellEdge, VelkSurfaceGrid::VelkSurfaceGridCellPoint,
           double, double, double, void* n) { return ++*static_cast<int*>(n) > 0; },
        &reports));
    EXPECT_EQ(reports, 5); // the ends and the lines i = 1, 2, 3
    std::vector<int> codes;
    EXPECT_TRUE(surface.enumPointsAlongLine(
        KoGePoint3d(101, 201, 0), KoGePoint3d(103, 201, 0),
        [](const KoGePoint3d&, VelkSurface::EnumPointsAlongPolylinePointCode code, void* data) {
            static_cast<std::vector<int>*>(data)->push_back(code);
            return true;
        },
        &codes));
    EXPECT_EQ(codes, (std::vector<int>{2, 8, 8})); // start, the half-diagonal from corner 0, the end
    KoArray<KoGePoint3d> points;
    EXPECT_EQ(grid.findPointsAlongLine(KoGeLineSeg3d(KoGePoint3d(101, 201, 0), KoGePoint3d(107, 201, 0)), points),
              VelkSurfaceStatus::kOk);
    EXPECT_EQ(points.length(), 4); // the end lies off the grid

    KoArray<KoGePoint3d> square;
    for (const auto& [x, y] :
         {std::pair{101.0, 201.0}, std::pair{105.0, 201.0}, std::pair{105.0, 205.0}, std::pair{101.0, 205.0}})
        square.append(KoGePoint3d(x, y, 0));
    // Counted in cells, the square runs from 0.5 to 2.5 both ways: it cuts the eight outer cells
    // and encloses cell (1, 1). Cut cells count as found, but the triangles are just the middle
    // cell's four.
    int cells = 0, edges = 0, triangles = 0;
    EXPECT_TRUE(grid.enumCellsPolygon(
        square, [](VelkSurfaceGridCell&, void* n) { return ++*static_cast<int*>(n) > 0; }, &cells, nullptr, nullptr));
    EXPECT_TRUE(grid.enumEdgesPolygon(
        square,
        [](VelkSurfaceGridCell&, VelkSurfaceGrid::VelkSurfaceGridCellEdge, void* n, bool) {
            return ++*static_cast<int*>(n) > 0;
        },
        &edges, nullptr, nullptr, false));
    EXPECT_TRUE(grid.enumTrianglesInOrOnPolygon(
        square, [](KoArray<KoGePoint3d>&, bool, bool, bool, void* n) { return ++*static_cast<int*>(n) > 0; },
        &triangles, false));
    EXPECT_EQ(cells, 9);
    EXPECT_EQ(edges, 8); // those of the middle cell, the only one not crossed, and the four facing it
    EXPECT_EQ(triangles, 4);

    // The middle cell lies inside the boundary and stays visible; cell (0, 0) is cut by it and
    // becomes hidden.
    EXPECT_EQ(surface.addBoundary(square, VelkSurface::kHideAllShowInside, false), VelkSurfaceStatus::kOk);
    VelkSurfaceGridCell middle, corner;
    ASSERT_TRUE(grid.cellAtIJ(1, 1, middle));
    ASSERT_TRUE(grid.cellAtIJ(0, 0, corner));
    EXPECT_TRUE(middle.isVisible());
    EXPECT_FALSE(corner.isVisible());
    EXPECT_EQ(surface.raiseLower(1.0), VelkSurfaceStatus::kOk);
    EXPECT_EQ(surface.deleteLineAtXY(104, 203), VelkSurfaceStatus::kOk); // the side between (1, 1) and (2, 1)
    // The comma expression fetches the cell again before asking. The deleted side was one of its
    // own, which hides it.
    EXPECT_FALSE((grid.cellAtIJ(1, 1, middle), middle.isVisible()));
    EXPECT_EQ(grid.modifyPoint(1, 1, 5.0, false), VelkSurfaceGridStatus::kOk);
    EXPECT_EQ(grid.deletePoint(1, 1), VelkSurfaceGridStatus::kOk);
    // The call that succeeded before the deletion now finds no node to change.
    EXPECT_EQ(grid.modifyPoint(1, 1, 5.0, false), VelkSurfaceGridStatus::kNoPoint);
    EXPECT_EQ(surface.transformBy(KoGeMatrix3d::translation({-100, -200, 0})), VelkSurfaceStatus::kOk);
    double x, y;
    grid.origin(x, y);
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(y, 0.0);
}

} // namespace
