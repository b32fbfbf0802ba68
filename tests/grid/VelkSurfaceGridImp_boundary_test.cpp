/*
 * Checks that a polygon boundary shows, hides or leaves alone the right cells of a surface grid,
 * by comparing the result with a brute-force classification. The generated polygons have integer
 * lattice vertices; they are classified there and converted to world coordinates through the
 * grid's geometry for the call under test. One test drives the classification steps directly:
 * prepare the polygon, collect the crossed cells, then fill one side at a time. The others go
 * through addBoundary and read visibility or record flags back. Where several polygons share a
 * grid, each call starts from the visibility the previous one left, so expectations come from a
 * snapshot taken just before it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <set>
#include <vector>

#include "grid/VelkSurfaceGridImp.h"
#include "grid/VelkSurfaceGridPolygonCells.h"
#include "platform/math/VelkClip.h"
#include "platform/math/VelkGeUtils.h"
#include "support/VelkGeometryOracles.h"
#include "support/VelkGridFixtures.h"
#include "support/VelkGridPolygonOracle.h"

namespace {

using Record = VelkSurfaceGridPointRecord;
using velktest::CellSide;
using velktest::LatticePolygon;

constexpr std::int32_t kSide = velktest::kIslandGridSide;

std::vector<std::uint32_t> allFlags(VelkSurfaceGridImp& grid)
{
    // Nodes from -1 to kSide + 1 in both directions, (kSide + 3)^2 flags, so a record changed just
    // outside the grid shows up too.
    return velktest::recordFlags(grid, -1, -1, kSide + 1, kSide + 1);
}

bool isVisible(VelkSurfaceGridImp& grid, std::int32_t i, std::int32_t j)
{
    VelkSurfaceGridCell cell;
    grid.cellAtIJ(cell, i, j);
    return cell.isVisible();
}

// The visibility a boundary must leave, from the brute-force classification.
bool expectedVisibility(CellSide side, int type, bool before)
{
    // An inside cell ends up visible for types 1, 3 and 4 and hidden for type 2, whatever it was
    // before. Crossed cells count with the outside ones: type 4 hides both, the other types leave
    // both as they were.
    if (side == CellSide::kInside) return type != 2;
    return type == 4 ? false : before;
}

// Applies one boundary and compares the flags before and after. The caller's grid is really
// changed, so the next call on it starts from this result.
void checkBoundary(VelkSurfaceGridImp& grid, const LatticePolygon& polygon, int type)
{
    const VelkSurfaceGridGeometry& g = grid.geometry();
    KoArray<KoGePoint3d> world = velktest::latticePolygonToWorld(g, polygon);
    const std::vector<std::uint32_t> before = allFlags(grid);
    const bool simple = velktest::isSimpleLatticePolygon(polygon);
    const auto status = grid.addBoundary(world, static_cast<VelkSurface::VelkSurfaceBoundaryType>(type), false);
    // Checked ahead of the branch below because it holds for refused polygons as well: a closing
    // point added during the call must be gone again.
    EXPECT_EQ(world.length(), std::int32_t(polygon.size()));
    const std::vector<std::uint32_t> after = allFlags(grid);
    ASSERT_EQ(before.size(), after.size());
    if (!simple) {
        EXPECT_EQ(status, VelkSurfaceStatus::kInvalidBoundary);
        EXPECT_EQ(before, after);
        return;
    }
    ASSERT_EQ(status, VelkSurfaceStatus::kOk);
    // k follows the order of allFlags, i outside and j inside, both from -1. Changing the range or
    // nesting in one place only would pair flags with the wrong nodes.
    std::size_t k = 0;
    for (std::int32_t i = -1; i <= kSide + 1; ++i)
        for (std::int32_t j = -1; j <= kSide + 1; ++j, ++k) {
            // Visibility is the one bit a boundary may touch. This runs for all nodes in the
            // range, including those that start no actual cell and are skipped below.
            EXPECT_EQ(before[k] & ~Record::kVisibleCell, after[k] & ~Record::kVisibleCell) << i << ", " << j;
            VelkSurfaceGridCell cell;
            grid.cellAtIJ(cell, i, j);
            if (!cell.isActualCell()) continue;
            const CellSide side = velktest::classifyCell(polygon, i, j);
            // The record of node (i, j) carries the visible bit of cell (i, j), so before[k] gives
            // the cell's earlier state.
            EXPECT_EQ(isVisible(grid, i, j), expectedVisibility(side, type, (before[k] & Record::kVisibleCell) != 0))
                << "cell " << i << ", " << j << " side " << int(side);
        }
}

TEST(GridBoundary, MatchesBruteForceOnRandomPolygonsOverRotatedGrids)
{
    // Separate generators keep the polygon sequence independent of how many numbers makeIslandGrid
    // draws.
    std::mt19937_64 rng(41);
    std::mt19937 polygonRng(43);
    std::uniform_real_distribution<double> offset(-1e6, 1e6), spacing(0.5, 4.0), turn(0, 2 * std::numbers::pi);
    int simple = 0;
    for (int gridCase = 0; gridCase < 6; ++gridCase) {
        const VelkSurfaceGridGeometry g{offset(rng), offset(rng), spacing(rng), spacing(rng), turn(rng)};
        auto grid = velktest::makeIslandGrid(g, rng);
        for (int n = 0; n < 40; ++n) {
            const LatticePolygon polygon = velktest::randomLatticePolygon(polygonRng, kSide);
            simple += velktest::isSimpleLatticePolygon(polygon);
            for (const int type : {1, 2, 3, 4}) {
                SCOPED_TRACE(::testing::Message() << "grid " << gridCase << " polygon " << n << " type " << type);
                checkBoundary(*grid, polygon, type);
                // An ASSERT inside checkBoundary leaves only that function, so the loops have to
                // be ended here.
                if (HasFatalFailure()) return;
            }
        }
    }
    // 6 grids with 40 polygons each give 240, counted once per polygon and not once per type.
    EXPECT_GT(simple, 150); // mostly simple, a few folded ones for the failure path
}

// Polygons along grid lines, through nodes, inside one cell, around everything and in the gap.
std::vector<LatticePolygon> lineAndNodePolygons()
{
    // Eight lattice units make one cell side: 16 to 48 spans nodes 2 to 6, hence cells 2 to 5, and
    // a coordinate of 4 runs through the middle of cell 0.
    return {
        {{16, 16}, {48, 16}, {48, 48}, {16, 48}},           // cells (2, 2) to (5, 5) on their sides
        {{16, 16}, {16, 48}, {48, 48}, {48, 16}},           // the same clockwise
        {{12, 12}, {13, 12}, {13, 13}, {12, 13}},           // inside one cell
        {{8, 8}, {64, 64}, {8, 120}, {40, 64}},             // through nodes on diagonals
        {{24, 4}, {100, 4}, {100, 60}, {24, 60}, {24, 40}}, // along lines, vertex on a line
        {{-8, -8}, {200, -8}, {200, 200}, {-8, 200}},       // around the whole grid
        {{44, 44}, {156, 44}, {156, 156}, {44, 156}},       // in the gap around the island
        {{44, 44}, {156, 44}, {156, 156}, {44, 156}, {100, 100}},
    };
}

// The classification itself: the crossed list holds each crossed actual cell once, and each fill
// exactly the actual cells of its side, by exact brute force.
TEST(GridPolygonCells, MatchBruteForceOnRandomPolygons)
{
    std::mt19937_64 rng(53);
    std::mt19937 polygonRng(59);
    std::uniform_real_distribution<double> offset(-1e6, 1e6), spacing(0.5, 4.0), turn(0, 2 * std::numbers::pi);
    for (int gridCase = 0; gridCase < 4; ++gridCase) {
        const VelkSurfaceGridGeometry g{offset(rng), offset(rng), spacing(rng), spacing(rng), turn(rng)};
        auto grid = velktest::makeIslandGrid(g, rng);
        std::vector<LatticePolygon> polygons = lineAndNodePolygons();
        for (int n = 0; n < 40; ++n) polygons.push_back(velktest::randomLatticePolygon(polygonRng, kSide));
        for (std::size_t n = 0; n < polygons.size(); ++n) {
            const LatticePolygon& polygon = polygons[n];
            // Self-crossing polygons are refused as boundaries, so there is no classification to
            // compare for them.
            if (!velktest::isSimpleLatticePolygon(polygon)) continue;
            SCOPED_TRACE(::testing::Message() << "grid " << gridCase << " polygon " << n);
            KoArray<KoGePoint3d> world = velktest::latticePolygonToWorld(g, polygon);
            // Has to come first: the clip and both passes below take the polygon in its prepared
            // form.
            ASSERT_EQ(VelkSurfaceGridImp::preparePolygon(world, true), VelkSurfaceStatus::kOk);
            const VelkClip clip(world, false);
            VelkSurfaceGridPolygonCells cells(grid->store());
            ASSERT_EQ(grid->collectPolygonCrossedCells(world, cells), VelkSurfaceStatus::kOk);
            std::set<std::pair<std::int32_t, std::int32_t>> crossed;
            // insert reports false for a cell already in the set, so a cell listed twice fails
            // here.
            for (const VelkSurfaceGridCellIndex c : cells.crossed) EXPECT_TRUE(crossed.insert({c.i, c.j}).second);
            for (const bool inside : {true, false}) {
                // Drops the inside fill before the outside one. Crossed cells are not collected
                // again, so the second fill works from the same crossing pass.
                if (!inside) cells.resetFill();
                EXPECT_EQ(grid->fillPolygonCells(world, clip, inside, cells), VelkSurfaceStatus::kOk);
                std::set<std::pair<std::int32_t, std::int32_t>> filled;
                cells.forEachFilled([&](std::int32_t i, std::int32_t j) { return filled.insert({i, j}).second; });
                for (std::int32_t i = 0; i < kSide; ++i)
                    for (std::int32_t j = 0; j < kSide; ++j) {
                        VelkSurfaceGridCell cell;
                        grid->cellAtIJ(cell, i, j);
                        const CellSide side = velktest::classifyCell(polygon, i, j);
                        const bool actual = cell.isActualCell();
                        // Together with the fill check below, this puts an actual cell in exactly
                        // one of crossed, inside and outside, and a place without an actual cell
                        // in none.
                        EXPECT_EQ(crossed.count({i, j}) == 1, actual && side == CellSide::kCrossed) << i << ", " << j;
                        const CellSide wanted = inside ? CellSide::kInside : CellSide::kOutside;
                        EXPECT_EQ(filled.count({i, j}) == 1, actual && side == wanted)
                            << i << ", " << j << (inside ? " inside" : " outside");
                    }
            }
        }
    }
}

TEST(GridBoundary, PolygonsAlongGridLinesAndThroughNodes)
{
    std::mt19937_64 rng(47);
    // With this turn and these large offsets, vertices meant to lie on lines and nodes become
    // rounded doubles, so the boundary code meets them as near misses.
    const VelkSurfaceGridGeometry g{512345.25, 4100000.75, 2.5, 1.5, 0.7};
    auto grid = velktest::makeIslandGrid(g, rng);
    for (const LatticePolygon& polygon : lineAndNodePolygons())
        for (const int type : {1, 2, 4}) {
            // The polygon from 12 to 13 is smaller than a cell, so no cell is inside it: type 4
            // must hide everything and types 1 and 2 must change nothing.
            SCOPED_TRACE(::testing::Message()
                         << "first vertex " << polygon[0].a << ", " << polygon[0].b << " type " << type);
            checkBoundary(*grid, polygon, type);
        }
}

TEST(GridBoundary, AroundTheWholeGridShowsEverything)
{
    auto grid = velktest::makeFilledGrid({}, 0, 0, 4, 4, [](std::int32_t, std::int32_t) { return 1.0; });
    // One hidden cell gives the first boundary something to show; the later two each start from
    // the opposite of what they must produce.
    velktest::setCellVisible(*grid, 1, 1, false);
    KoArray<KoGePoint3d> around = velktest::makePolygon({{-1, -1, 0}, {5, -1, 0}, {5, 5, 0}, {-1, 5, 0}});
    ASSERT_EQ(grid->addBoundary(around, VelkSurface::kHideAllShowInside, false), VelkSurfaceStatus::kOk);
    for (std::int32_t i = 0; i < 4; ++i)
        for (std::int32_t j = 0; j < 4; ++j) EXPECT_TRUE(isVisible(*grid, i, j)) << i << ", " << j;
    ASSERT_EQ(grid->addBoundary(around, VelkSurface::kHideInside, false), VelkSurfaceStatus::kOk);
    for (std::int32_t i = 0; i < 4; ++i)
        for (std::int32_t j = 0; j < 4; ++j) EXPECT_FALSE(isVisible(*grid, i, j)) << i << ", " << j;
    // Far larger than the grid: only the edges' parts near the grid are walked.
    KoArray<KoGePoint3d> huge = velktest::makePolygon({{-1e8, -1e8, 0}, {1e8, -1e8, 0}, {1e8, 1e8, 0}, {-1e8, 1e8, 0}});
    ASSERT_EQ(grid->addBoundary(huge, VelkSurface::kShowInside, false), VelkSurfaceStatus::kOk);
    for (std::int32_t i = 0; i < 4; ++i)
        for (std::int32_t j = 0; j < 4; ++j) EXPECT_TRUE(isVisible(*grid, i, j)) << i << ", " << j;
}

TEST(GridBoundary, InvalidPolygonsChangeNothing)
{
    auto grid = velktest::makeFilledGrid({}, 0, 0, 4, 4, [](std::int32_t, std::int32_t) { return 1.0; });
    // Each refused call below asks to hide all cells outside the polygon, so one applied even
    // partly would alter these flags.
    const std::vector<std::uint32_t> before = allFlags(*grid);
    KoArray<KoGePoint3d> empty;
    EXPECT_EQ(grid->addBoundary(empty, VelkSurface::kHideAllShowInside, false), VelkSurfaceStatus::kInvalidBoundary);
    EXPECT_EQ(empty.length(), 0);
    // The first and third sides cross at (2, 2).
    KoArray<KoGePoint3d> bowTie = velktest::makePolygon({{0.5, 0.5, 0}, {3.5, 3.5, 0}, {3.5, 0.5, 0}, {0.5, 3.5, 0}});
    EXPECT_EQ(grid->addBoundary(bowTie, VelkSurface::kHideAllShowInside, false), VelkSurfaceStatus::kInvalidBoundary);
    KoArray<KoGePoint3d> line = velktest::makePolygon({{0.5, 0.5, 0}, {3.5, 3.5, 0}});
    EXPECT_EQ(grid->addBoundary(line, VelkSurface::kHideAllShowInside, false), VelkSurfaceStatus::kInvalidBoundary);
    EXPECT_EQ(before, allFlags(*grid));
}

TEST(GridBoundary, CallersPolygonIsLeftCounterClockwiseAtItsLength)
{
    auto grid = velktest::makeFilledGrid({}, 0, 0, 4, 4, [](std::int32_t, std::int32_t) { return 1.0; });
    // Open and clockwise: closed during the call, turned, then cut back to its three points.
    KoArray<KoGePoint3d> open = velktest::makePolygon({{0.5, 0.5, 0}, {0.5, 3.5, 0}, {3.5, 0.5, 0}});
    ASSERT_EQ(grid->addBoundary(open, VelkSurface::kShowInside, false), VelkSurfaceStatus::kOk);
    ASSERT_EQ(open.length(), 3);
    // As written, the triangle's shoelace area is -4.5, so a positive area here shows that the
    // caller's points were reversed.
    EXPECT_GT(VelkGeUtils::polygonArea(open, true), 0.0);
    // Already closed and counter-clockwise: the repeated first point belongs to the caller and
    // must not be cut off, so the length stays 5.
    KoArray<KoGePoint3d> closed =
        velktest::makePolygon({{0.5, 0.5, 0}, {3.5, 0.5, 0}, {3.5, 3.5, 0}, {0.5, 3.5, 0}, {0.5, 0.5, 0}});
    ASSERT_EQ(grid->addBoundary(closed, VelkSurface::kShowInside, false), VelkSurfaceStatus::kOk);
    EXPECT_EQ(closed.length(), 5);
}

} // namespace
