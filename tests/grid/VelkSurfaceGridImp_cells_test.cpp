/*
 * Checks what a filled grid answers about positions and cells: the elevation at a point, the cell
 * and corner a position belongs to, a cell's triangles and neighbours, and the overall range.
 * Elevations are tested twice over random grids, once against oracleElevation, which does its own
 * mapping and interpolation, and once against the route through cellContainingXY and
 * elevationInCell. The smaller tests use hand-made grids whose expected values follow from the
 * node indices. Corners run 0 to 3 counterclockwise from the lower left, and the code 4 stands for
 * no edge or no corner.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <set>
#include <vector>

#include "VelkSurfaceTolerances.h"
#include "grid/VelkSurfaceGridImp.h"
#include "support/VelkGridFixtures.h"

namespace {

using Record = VelkSurfaceGridPointRecord;
using Cell = VelkSurfaceGridCell;

// Elevation by an independent route: the inverse lattice map gives the cell and the position (s, t)
// in it, the method's triangle holding (s, t) in the unit square gives barycentric weights.
long double oracleElevation(const VelkSurfaceGridGeometry& g, const std::vector<std::vector<double>>& z,
                            const std::vector<std::vector<int>>& methods, std::int32_t i0, std::int32_t j0, double x,
                            double y)
{
    const long double dx = x - g.originX, dy = y - g.originY;
    const long double c = std::cos((long double)g.orientation), s = std::sin((long double)g.orientation);
    // Turns the offset back by the orientation and divides by the spacings, which gives lattice
    // coordinates; their floors name the cell and the remainders the position in it. With no turn,
    // origin 0 and spacings 2 and 1, the point (5, 3.25) gives u = 2.5, v = 3.25: cell (2, 3) at
    // (0.5, 0.25).
    const long double u = (dx * c + dy * s) / g.xSpacing, v = (-dx * s + dy * c) / g.ySpacing;
    const long double fi = std::floor(u), fj = std::floor(v);
    const int ci = static_cast<int>(fi) - i0, cj = static_cast<int>(fj) - j0;
    const long double ps = u - fi, pt = v - fj;
    struct P {
        long double s, t, z;
    };
    const P corner[5] = {{0, 0, z[ci][cj]},
                         {1, 0, z[ci + 1][cj]},
                         {1, 1, z[ci + 1][cj + 1]},
                         {0, 1, z[ci][cj + 1]},
                         {0.5L, 0.5L, (z[ci][cj] + z[ci + 1][cj] + z[ci + 1][cj + 1] + z[ci][cj + 1]) / 4.0L}};
    int a, b, d;
    // Method 1 cuts the cell along the diagonal from corner 1 to corner 3, method 0 from corner 0
    // to corner 2, and the rest make four triangles meeting at corner[4], the centre with the mean
    // elevation. On a shared side both triangles give the same value, so it does not matter which
    // one a tie picks.
    switch (methods[ci][cj]) {
    case 1:
        ps + pt <= 1 ? (a = 0, b = 1, d = 3) : (a = 2, b = 3, d = 1);
        break;
    case 0:
        pt >= ps ? (a = 3, b = 0, d = 2) : (a = 1, b = 2, d = 0);
        break;
    default:
        if (pt <= ps && pt <= 1 - ps)
            a = 0, b = 1, d = 4;
        else if (ps >= pt && ps >= 1 - pt)
            a = 1, b = 2, d = 4;
        else if (pt >= ps && pt >= 1 - ps)
            a = 2, b = 3, d = 4;
        else
            a = 3, b = 0, d = 4;
    }
    const P &A = corner[a], &B = corner[b], &C = corner[d];
    // Twice the triangle's signed area in the unit square: 1 for the halves of a diagonal, 0.5 for
    // the quarters round the centre, so the divisions below never meet zero.
    const long double det = (B.s - A.s) * (C.t - A.t) - (C.s - A.s) * (B.t - A.t);
    const long double wb = ((ps - A.s) * (C.t - A.t) - (C.s - A.s) * (pt - A.t)) / det;
    const long double wc = ((B.s - A.s) * (pt - A.t) - (ps - A.s) * (B.t - A.t)) / det;
    return (1 - wb - wc) * A.z + wb * B.z + wc * C.z;
}

TEST(GridCells, ElevationsMatchAnIndependentLatticeMapOnRandomGrids)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int trial = 0; trial < 30; ++trial) {
        const VelkSurfaceGridGeometry g{2000 * unit(rng) - 1000, 2000 * unit(rng) - 1000, 0.5 + 2.5 * unit(rng),
                                        0.5 + 2.5 * unit(rng), 2 * std::numbers::pi * unit(rng)};
        const std::int32_t i0 = static_cast<std::int32_t>(100 * unit(rng)) - 50;
        const std::int32_t j0 = static_cast<std::int32_t>(100 * unit(rng)) - 50;
        const int columns = 6, rows = 5;
        std::vector<std::vector<double>> z(columns + 1, std::vector<double>(rows + 1));
        std::vector<std::vector<int>> methods(columns, std::vector<int>(rows));
        for (auto& column : z)
            for (double& value : column) value = 200 * unit(rng) - 100;
        auto grid = velktest::makeFilledGrid(g, i0, j0, columns, rows,
                                             [&](std::int32_t i, std::int32_t j) { return z[i - i0][j - j0]; });
        for (int c = 0; c < columns; ++c)
            for (int r = 0; r < rows; ++r) {
                methods[c][r] = static_cast<int>(3 * unit(rng));
                velktest::setCellMethod(*grid, i0 + c, j0 + r, methods[c][r]);
            }
        SCOPED_TRACE(testing::Message() << "trial " << trial << " origin " << g.originX << ", " << g.originY
                                        << " spacings " << g.xSpacing << ", " << g.ySpacing << " turn "
                                        << g.orientation);
        // Every node gives back its own elevation exactly.
        for (int c = 0; c <= columns; ++c)
            for (int r = 0; r <= rows; ++r) {
                double x, y, found = -1;
                grid->nodePosition(i0 + c, j0 + r, x, y);
                ASSERT_EQ(grid->findElevationAtXY(x, y, found), VelkSurfaceStatus::kOk) << c << ", " << r;
                EXPECT_EQ(found, z[c][r]) << c << ", " << r;
            }
        for (int k = 0; k < 200; ++k) {
            // Stay a little inside the rectangle, so that the oracle's cell exists.
            double fi = i0 + 0.001 + (columns - 0.002) * unit(rng);
            double fj = j0 + 0.001 + (rows - 0.002) * unit(rng);
            // Every other position lies within the edge tolerance of a grid line, on either side.
            if (k % 2) fj = std::round(fj) + (unit(rng) - 0.5) * 1e-4 / g.ySpacing;
            // After rounding, fj may be j0 or j0 + rows, the outer border, and the small shift can
            // push it out of the rectangle. The clamp brings it 0.001 back inside, because the
            // oracle has no cell out there to index.
            if (fj < j0 + 0.001) fj = j0 + 0.001;
            if (fj > j0 + rows - 0.001) fj = j0 + rows - 0.001;
            const double x =
                g.originX + fi * g.xSpacing * std::cos(g.orientation) - fj * g.ySpacing * std::sin(g.orientation);
            const double y =
                g.originY + fi * g.xSpacing * std::sin(g.orientation) + fj * g.ySpacing * std::cos(g.orientation);
            double found = 0;
            ASSERT_EQ(grid->findElevationAtXY(x, y, found), VelkSurfaceStatus::kOk) << x << ", " << y;
            const long double expected = oracleElevation(g, z, methods, i0, j0, x, y);
            EXPECT_NEAR(found, (double)expected, 1e-9 * std::max(1.0L, std::fabs(expected))) << x << ", " << y;
        }
    }
}

// The query answers as the cell route does (the cell containing the position, then the elevation in
// it when it is visible), wherever it takes its short cut and wherever not: inside cells, on block
// sides, exactly on grid lines and nodes, beside missing nodes, nodes without elevation and hidden
// cells, on turned grids whose rectangles cross block sides.
TEST(GridCells, ElevationQueriesAgreeWithTheCellRouteAcrossBlocksGapsAndHiddenCells)
{
    std::mt19937 rng(23);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    constexpr int kSide = 80;
    // Lies outside the -100 to 100 of the stored elevations. want and got both start from it, so a
    // query that writes z although it reports failure is caught by the comparison.
    constexpr double kUntouched = -12345.0;
    for (int trial = 0; trial < 6; ++trial) {
        const VelkSurfaceGridGeometry g{2000 * unit(rng) - 1000, 2000 * unit(rng) - 1000, 0.5 + 2.5 * unit(rng),
                                        0.5 + 2.5 * unit(rng), 2 * std::numbers::pi * unit(rng)};
        const std::int32_t i0 = static_cast<std::int32_t>(80 * unit(rng)) - 70;
        const std::int32_t j0 = static_cast<std::int32_t>(80 * unit(rng)) - 70;
        auto imp = std::make_unique<VelkSurfaceGridImp>(g);
        for (std::int32_t i = i0; i <= i0 + kSide; ++i)
            for (std::int32_t j = j0; j <= j0 + kSide; ++j)
                if (unit(rng) > 0.02) imp->addPoint(i, j, 200 * unit(rng) - 100);
        for (int k = 0; k < kSide * kSide / 40; ++k)
            imp->deletePoint(i0 + static_cast<std::int32_t>(kSide * unit(rng)),
                             j0 + static_cast<std::int32_t>(kSide * unit(rng)));
        for (std::int32_t i = i0; i < i0 + kSide; ++i)
            for (std::int32_t j = j0; j < j0 + kSide; ++j) {
                velktest::setCellMethod(*imp, i, j, static_cast<int>(3 * unit(rng)));
                if (unit(rng) < 0.1) velktest::setCellVisible(*imp, i, j, false);
            }
        velktest::VelkTestGridSurface surface(std::move(imp));
        VelkSurfaceGridImp& grid = surface.grid();
        SCOPED_TRACE(testing::Message() << "trial " << trial << " first node " << i0 << ", " << j0 << " turn "
                                        << g.orientation);
        const auto check = [&](double fi, double fj) {
            const double x =
                g.originX + fi * g.xSpacing * std::cos(g.orientation) - fj * g.ySpacing * std::sin(g.orientation);
            const double y =
                g.originY + fi * g.xSpacing * std::sin(g.orientation) + fj * g.ySpacing * std::cos(g.orientation);
            Cell cell;
            double want = kUntouched;
            VelkSurfaceStatus::Status wantStatus = VelkSurfaceStatus::kOutsideSurface;
            // A position in no cell or in a hidden one keeps kOutsideSurface and the untouched
            // value; otherwise the status of elevationInCell itself is what the query must return.
            if (grid.cellContainingXY(x, y, cell) && cell.isVisible())
                wantStatus = grid.elevationInCell(cell, x, y, want);
            double got = kUntouched;
            ASSERT_EQ(surface.findElevationAtXY(x, y, got), wantStatus) << "lattice " << fi << ", " << fj;
            EXPECT_NEAR(got, want, 1e-9 * std::max(1.0, std::fabs(want))) << "lattice " << fi << ", " << fj;
        };
        // Within the edge tolerance of a grid line, but off it, the query takes the plane of the
        // visible cell that holds the position where the cell route extrapolates the chosen cell's.
        const auto nearALine = [&](double f, double spacing) {
            const double off = std::fabs(f - std::round(f)) * spacing;
            return off > 0 && off < 3 * VelkSurfaceTolerances::m_pointLiesOnTriangleEdge;
        };
        // Draws from one cell before the first node to one cell past the last, first - 1 to first
        // + 81, so that some positions miss the grid altogether.
        const auto lattice = [&](std::int32_t first) { return first - 1 + (kSide + 2) * unit(rng); };
        for (int k = 0; k < 3000; ++k) {
            double fi = lattice(i0), fj = lattice(j0);
            // A third of the positions lie in the last or first column of a block.
            if (k % 3 == 1) fi = 64 * std::floor(fi / 64) + (unit(rng) < 0.5 ? -1 : 0) + unit(rng);
            // Takes the block line at or below fj and lands within one row of it on either side:
            // fj = 70 gives 64, then -1 or 0, then a fraction, so a row between 63 and 65. The
            // line above does the same for columns with another third of the positions.
            if (k % 3 == 2) fj = 64 * std::floor(fj / 64) + (unit(rng) < 0.5 ? -1 : 0) + unit(rng);
            if (nearALine(fi, g.xSpacing) || nearALine(fj, g.ySpacing)) continue;
            check(fi, fj);
            check(std::round(fi), fj);
            check(std::round(fi), std::round(fj));
        }
    }
}

// A 3 x 3 block of visible cells on unit spacings, corners (0, 0) to (3, 3).
std::unique_ptr<VelkSurfaceGridImp> threeByThree()
{
    // The elevation 10 * i + j spells out the node it belongs to: 12 can only be node (1, 2).
    return velktest::makeFilledGrid({}, 0, 0, 3, 3, [](int i, int j) { return double(10 * i + j); });
}

TEST(GridCells, SharedLinesBelongToAVisibleCellWhenThereIsOne)
{
    auto grid = threeByThree();
    velktest::setCellVisible(*grid, 1, 1, false);
    Cell cell;
    // On the shared edge of hidden (1, 1) and visible (0, 1).
    ASSERT_TRUE(grid->cellContainingXY(1.0, 1.5, cell));
    EXPECT_EQ(cell.corner(0).locator.i(), 0);
    double z = -1;
    EXPECT_EQ(grid->findElevationAtXY(1.0, 1.5, z), VelkSurfaceStatus::kOk);
    EXPECT_DOUBLE_EQ(z, 11.5);
    EXPECT_TRUE(grid->isVisiblePoint(1.0, 1.0));
    // Inside the hidden cell: outside the surface, z untouched.
    z = -1;
    EXPECT_EQ(grid->findElevationAtXY(1.5, 1.5, z), VelkSurfaceStatus::kOutsideSurface);
    EXPECT_EQ(z, -1);
    // On node (1, 1) with (1, 1), (0, 1) and (1, 0) hidden: locateXY moves to the visible lower-left
    // neighbour, where the node is corner 2.
    velktest::setCellVisible(*grid, 0, 1, false);
    velktest::setCellVisible(*grid, 1, 0, false);
    VelkSurfaceGrid::VelkSurfaceGridCellEdge edge;
    VelkSurfaceGrid::VelkSurfaceGridCellPoint corner;
    grid->locateXY(1.0, 1.0, cell, edge, corner, VelkSurfaceTolerances::m_pointLiesOnTriangleEdge);
    EXPECT_EQ(cell.corner(0).locator.i(), 0);
    EXPECT_EQ(cell.corner(0).locator.j(), 0);
    EXPECT_EQ(corner, VelkSurfaceGrid::kUpperRight);
    // A hit on a node is reported by its corner alone, although two edges of the cell end there.
    EXPECT_EQ(edge, VelkSurfaceGrid::kNoCellEdge);
}

TEST(GridCells, ANodeChoosesAnActualNeighbourBelowWhenItsOwnCellIsMissing)
{
    // Cell (0, 1) actual but hidden, cell (1, 1) not actual, cell (1, 0) visible: node (1, 1) goes to (1, 0).
    VelkSurfaceGridImp grid;
    // The seven nodes complete cells (0, 1) and (1, 0). Cell (1, 1) lacks node (2, 2) and cell (0,
    // 0) lacks node (0, 0), so once (0, 1) is hidden, (1, 0) is the one visible cell touching node
    // (1, 1).
    for (const auto& [i, j] : {std::pair{0, 1}, {1, 1}, {1, 2}, {0, 2}, {1, 0}, {2, 0}, {2, 1}})
        grid.addPoint(i, j, 1.0);
    velktest::setCellVisible(grid, 0, 1, false);
    std::int32_t i, j;
    ASSERT_NE(grid.pointDataAtXY(1.0, 1.0, i, j).getRecord(), nullptr);
    EXPECT_EQ(i, 1);
    EXPECT_EQ(j, 0);
}

TEST(GridCells, MidpointElevationDependsOnTheMethod)
{
    // Corner elevations 0, 1, 2, 3 at corners 0 to 3.
    VelkSurfaceGridImp grid;
    grid.addPoint(0, 0, 0), grid.addPoint(1, 0, 1), grid.addPoint(1, 1, 2), grid.addPoint(0, 1, 3);
    // The centre lies on the diagonal of methods 1 and 0, so they average its two ends: (1 + 3) /
    // 2 = 2.0 and (0 + 2) / 2 = 1.0. Method 2 averages four corners: 6 / 4 = 1.5.
    for (const auto& [method, expected] : {std::pair{1, 2.0}, {0, 1.0}, {2, 1.5}}) {
        velktest::setCellMethod(grid, 0, 0, method);
        double z = -1;
        EXPECT_EQ(grid.findElevationAtXY(0.5, 0.5, z), VelkSurfaceStatus::kOk);
        EXPECT_DOUBLE_EQ(z, expected) << method;
    }
}

TEST(GridCells, TriangleBorderFlagsMarkSidesTowardsHiddenCells)
{
    auto grid = threeByThree();
    velktest::setCellVisible(*grid, 1, 0, false);
    Cell cell;
    grid->cellAtIJ(cell, 1, 1);
    KoArray<KoGePoint3d> a, b, c;
    KoArray<int> ab, bc, ca;
    ASSERT_TRUE(grid->trianglesForCell(cell, a, b, c, &ab, &bc, &ca));
    ASSERT_EQ(a.length(), 4);
    // The first triangle has the cell's bottom side as its ab, and hidden cell (1, 0) lies below
    // it. The bc and ca sides run to or from the centre, inside the cell, and so are never on a
    // border.
    EXPECT_EQ(std::vector<int>(ab.begin(), ab.end()), (std::vector<int>{1, 0, 0, 0}));
    EXPECT_EQ(std::vector<int>(bc.begin(), bc.end()), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(std::vector<int>(ca.begin(), ca.end()), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(c[0], KoGePoint3d(1.5, 1.5, 0.25 * (11 + 21 + 22 + 12)));

    // Triangles around a node: all eight of the four cells touch node (1, 1); the answer is false.
    VelkSurfaceGridPoint node;
    node.set(1.0, 1.0, {1, 1}, grid->handleOf(1, 1));
    a.setLength(0), b.setLength(0), c.setLength(0);
    EXPECT_FALSE(grid->trianglesForPoint(node, a, b, c));
    // Two of the four triangles in each cell touch the shared node, 4 * 2 = 8; hidden cell (1, 0)
    // contributes its two as well. The arrays are emptied first so that the count is this call's
    // alone.
    EXPECT_EQ(a.length(), 8);
}

TEST(GridCells, RangeComesFromTheStoredExtents)
{
    VelkSurfaceGridImp empty;
    double x0, y0, z0, x1, y1, z1;
    empty.XYZRange(x0, y0, z0, x1, y1, z1);
    // With nothing stored the range is inside out, minimum above maximum, so a caller has to test
    // for that before using it as a box.
    EXPECT_EQ(x0, std::numeric_limits<double>::max());
    EXPECT_EQ(x1, std::numeric_limits<double>::lowest());
    EXPECT_EQ(z0, std::numeric_limits<double>::infinity());
    EXPECT_EQ(z1, -std::numeric_limits<double>::infinity());

    // 65 columns in one row of blocks: the 65th column is alone in its block.
    VelkSurfaceGridImp grid(0, 0, 2.0, 1.0, 0.0);
    for (int i = 0; i < 65; ++i) grid.addPoint(i, 3, -double(i));
    grid.XYZRange(x0, y0, z0, x1, y1, z1);
    EXPECT_EQ(x0, 0.0);
    // Comes from node 64, which sits alone in the second block; a range that read the first block
    // alone would end at x = 126 and z = -63.
    EXPECT_EQ(x1, 128.0);
    EXPECT_EQ(y0, 3.0);
    EXPECT_EQ(y1, 3.0);
    EXPECT_EQ(z0, -64.0);
    EXPECT_EQ(z1, 0.0);
}

// The nodes a code names in cell (i, j): both ends of an edge, or one corner.
std::set<std::pair<std::int64_t, std::int64_t>> nodesOfCode(std::int64_t i, std::int64_t j, int edge, int corner)
{
    static constexpr int kDi[4] = {0, 1, 1, 0}, kDj[4] = {0, 0, 1, 1};
    std::set<std::pair<std::int64_t, std::int64_t>> nodes;
    if (corner != 4) nodes.insert({i + kDi[corner], j + kDj[corner]});
    // Edge k joins corner k - 1 to corner k, counted modulo 4: edge 0 joins corners 3 and 0, the
    // left side, and edge 1 joins 0 and 1, the bottom.
    if (edge != 4)
        for (const int k : {(edge + 3) % 4, edge}) nodes.insert({i + kDi[k], j + kDj[k]});
    return nodes;
}

TEST(GridCells, CodesTranslatedIntoNeighboursNameTheSameNodes)
{
    VelkSurfaceGridImp grid;
    Cell a;
    grid.cellAtIJ(a, -5, 7);
    for (int di = -1; di <= 1; ++di)
        for (int dj = -1; dj <= 1; ++dj) {
            Cell b;
            grid.cellAtIJ(b, -5 + di, 7 + dj);
            for (int code = 0; code < 8; ++code) {
                const int edge = code < 4 ? code : 4, corner = code < 4 ? 4 : code - 4;
                int edgeInB = -1, cornerInB = -1;
                const bool shared = grid.translateCellLocation(a, edge, corner, b, edgeInB, cornerInB);
                const auto named = nodesOfCode(-5, 7, edge, corner);
                SCOPED_TRACE(testing::Message()
                             << "neighbour " << di << ", " << dj << " edge " << edge << " corner " << corner);
                // B shares the code's nodes exactly when all of them are among B's corners.
                bool inB = true;
                for (const auto& node : named)
                    inB = inB && node.first - (-5 + di) >= 0 && node.first - (-5 + di) <= 1 &&
                          node.second - (7 + dj) >= 0 && node.second - (7 + dj) <= 1;
                // An edge needs both ends in B, a corner just one. The right neighbour takes edge
                // 2 of A as its own edge 0, while edge 1 touches it with one end and is refused.
                ASSERT_EQ(shared, inB);
                if (shared) {
                    EXPECT_EQ(nodesOfCode(-5 + di, 7 + dj, edgeInB, cornerInB), named);
                }
            }
        }
    Cell far;
    grid.cellAtIJ(far, -3, 7);
    int e, k;
    EXPECT_FALSE(grid.translateCellLocation(a, 4, 2, far, e, k));
}

TEST(GridCells, CommonEdgeOfTwoLocations)
{
    struct Case {
        int e1, k1, e2, k2, common;
    } const cases[] = {
        {4, 1, 1, 4, 1}, {4, 0, 1, 4, 1}, {4, 2, 1, 4, 4}, {4, 3, 4, 0, 0}, {4, 2, 4, 2, 3},
        {2, 4, 2, 4, 2}, {1, 4, 4, 1, 1}, {4, 0, 4, 2, 4}, {0, 4, 3, 4, 4},
    };
    // Two locations share an edge when both lie on it: corners 3 and 0 give edge 0, opposite
    // corners 0 and 2 give none (4). The same corner twice has two edges to choose from, 2 and 3
    // for corner 2, and the answer is 3.
    for (const Case& c : cases)
        EXPECT_EQ(VelkSurfaceGridImp::commonEdge(c.e1, c.k1, c.e2, c.k2), c.common)
            << c.e1 << " " << c.k1 << " " << c.e2 << " " << c.k2;
}

TEST(GridCells, NeighboursShareCornersAndVisibleNodesConnect)
{
    auto grid = threeByThree();
    Cell cell, below, right, left, above;
    grid->cellAtIJ(cell, 1, 1);
    ASSERT_TRUE(grid->getCellNeighbors(cell, below, right, left, above));
    EXPECT_EQ(below.corner(0).locator.j(), 0);
    EXPECT_EQ(right.corner(3).x, cell.corner(2).x);
    EXPECT_EQ(left.corner(1).locator.i(), 1);
    EXPECT_EQ(above.corner(1).locator.j(), 2);
    EXPECT_TRUE(grid->pointsConnected(0.5, 0.5, 1.5, 0.5));
    // These two cells meet at a node alone, which does not connect them, even though visible cell
    // (1, 0) offers a way round. The pair above shares a side, until (1, 0) is hidden.
    EXPECT_FALSE(grid->pointsConnected(0.5, 0.5, 1.5, 1.5));
    velktest::setCellVisible(*grid, 1, 0, false);
    EXPECT_FALSE(grid->pointsConnected(0.5, 0.5, 1.5, 0.5));
    Cell edgeOfRange;
    grid->cellAtIJ(edgeOfRange, VelkSurfaceGridImp::kMaxIndex, 0);
    // The largest index leaves no column for a right neighbour, so the call fails instead of
    // returning a cell outside the range.
    EXPECT_FALSE(grid->getCellNeighbors(edgeOfRange, below, right, left, above));
}

} // namespace
