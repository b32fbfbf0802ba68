/*
 * Runs the grid's polygon enumerations of triangles, edges, cells and contour bands, and compares
 * what their callbacks receive with a separate classification of the cells. The random tests draw
 * a lattice polygon, turn it into world coordinates, enumerate while ReadOnly holds the records
 * unwritable, and collect the reports under cell keys. They then go through the kSide by kSide
 * cells and compare each with classifyCell. The tests on small grids use heights and polygons
 * simple enough to work out by hand. The generators have fixed seeds, so a failing case comes up
 * again on the next run.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <numbers>
#include <random>
#include <set>
#include <vector>

#include "grid/VelkSurfaceGridImp.h"
#include "support/VelkGeometryOracles.h"
#include "support/VelkGridFixtures.h"
#include "support/VelkGridPolygonOracle.h"

namespace {

using velktest::CellSide;
using velktest::LatticePolygon;
using CellKey = std::pair<std::int32_t, std::int32_t>;
using Cell = VelkSurfaceGridCell;
using Edge = VelkSurfaceGrid::VelkSurfaceGridCellEdge;

constexpr std::int32_t kSide = velktest::kIslandGridSide;

CellKey cellKey(const Cell& cell)
{
    // A cell is keyed by the lattice indices of its corner 0, the same pair that cellAtIJ takes,
    // so reports can be looked up directly by the loop indices.
    std::int32_t i, j;
    cell.corner(0).locator.topLevelCoords(i, j);
    return {i, j};
}

// The cell holding a world point inside it (a triangle's centroid), by the inverse node formula.
CellKey cellOfPoint(const VelkSurfaceGridGeometry& g, double x, double y)
{
    // Undoes the node placement: subtract the origin, turn back by the orientation, divide by the
    // spacings. The floor matters for points below index 0: -0.5 has to give cell -1, where a cast
    // alone would give 0.
    const double c = std::cos(g.orientation), s = std::sin(g.orientation);
    const double dx = x - g.originX, dy = y - g.originY;
    return {std::int32_t(std::floor((dx * c + dy * s) / g.xSpacing)),
            std::int32_t(std::floor((-dx * s + dy * c) / g.ySpacing))};
}

std::vector<std::uint32_t> allFlags(VelkSurfaceGridImp& grid)
{
    // The range starts before index 0 and reaches beyond kSide, so a flag changed just outside the
    // island is noticed as well.
    return velktest::recordFlags(grid, -1, -1, kSide + 1, kSide + 1);
}

// Per cell, the triangles reported inside or on the polygon with their border flags.
struct InOrOnReport {
    // Borrowed from the grid, which must outlive the report. The callback is a plain function, so
    // all it needs has to come through the user pointer.
    const VelkSurfaceGridGeometry* geometry;
    // The flags stand in the order ab, bc, ca, and the triangles in the order they were reported;
    // checkInOrOn compares them by index and relies on both.
    std::map<CellKey, std::vector<std::array<bool, 3>>> cells;
};

bool collectInOrOn(KoArray<KoGePoint3d>& corners, bool ab, bool bc, bool ca, void* user)
{
    auto& r = *static_cast<InOrOnReport*>(user);
    // The centroid lies strictly inside its triangle and therefore inside one cell. A corner would
    // not do as a key, because neighbouring cells share it.
    const double x = (corners[0].x + corners[1].x + corners[2].x) / 3,
                 y = (corners[0].y + corners[1].y + corners[2].y) / 3;
    r.cells[cellOfPoint(*r.geometry, x, y)].push_back({ab, bc, ca});
    return true;
}

// Runs every polygon enumeration with the grid's records read-only, so that a write would fault.
struct ReadOnly {
    // Use it in a scope of its own: the destructor makes the grid writable again even when a
    // failed ASSERT returns from the middle of that scope. A constructor and a destructor cannot
    // hold an ASSERT, hence the EXPECT in both.
    explicit ReadOnly(VelkSurfaceGridImp& g) : grid(g) { EXPECT_TRUE(grid.enableWrite(false)); }
    ~ReadOnly() { EXPECT_TRUE(grid.enableWrite(true)); }
    VelkSurfaceGridImp& grid;
};

// Checks one polygon against every cell of the island. A polygon that is not simple must make the
// enumeration return false, and there is then nothing more to compare. The ASSERTs in here leave
// only this function, so the caller has to test HasFatalFailure itself.
void checkInOrOn(VelkSurfaceGridImp& grid, const LatticePolygon& polygon, bool includeCrossed)
{
    const KoArray<KoGePoint3d> world = velktest::latticePolygonToWorld(grid.geometry(), polygon);
    InOrOnReport report{&grid.geometry(), {}};
    const bool simple = velktest::isSimpleLatticePolygon(polygon);
    // Taken while the grid is still writable and compared after the scope below, so that a flag
    // left changed by the enumeration shows up even if no write faulted.
    const std::vector<std::uint32_t> before = allFlags(grid);
    {
        ReadOnly readOnly(grid);
        EXPECT_EQ(grid.enumTrianglesInOrOnPolygon(world, collectInOrOn, &report, includeCrossed), simple);
    }
    EXPECT_EQ(before, allFlags(grid));
    if (!simple) return;
    for (std::int32_t i = 0; i < kSide; ++i)
        for (std::int32_t j = 0; j < kSide; ++j) {
            Cell cell;
            grid.cellAtIJ(cell, i, j);
            const CellSide side = velktest::classifyCell(polygon, i, j);
            // A hidden cell is not wanted on any side. With includeCrossed false, a visible
            // crossed cell must be missing from the report too.
            const bool wanted =
                cell.isVisible() && (side == CellSide::kInside || (includeCrossed && side == CellSide::kCrossed));
            const auto found = report.cells.find({i, j});
            // Comparing found with wanted catches both errors, a cell left out and a cell reported
            // without reason. It is fatal because the code below dereferences found.
            ASSERT_EQ(found != report.cells.end(), wanted) << "cell " << i << ", " << j << " side " << int(side);
            if (!wanted) continue;
            // Each triangle once, with the flags of its edges on the border of the visible cells.
            KoArray<KoGePoint3d> a, b, c;
            KoArray<int> ab, bc, ca;
            // The expected triangles come from the cell itself. They are matched by index, so the
            // enumeration must also keep the order in which trianglesForCell lists them.
            grid.trianglesForCell(cell, a, b, c, &ab, &bc, &ca);
            // The equal count shows that no triangle came twice, and it keeps the index into
            // found->second within range in the loop below.
            ASSERT_EQ(std::int32_t(found->second.size()), a.length());
            for (std::int32_t t = 0; t < a.length(); ++t)
                EXPECT_EQ(found->second[t], (std::array<bool, 3>{ab[t] != 0, bc[t] != 0, ca[t] != 0}));
        }
}

TEST(GridPolygonEnumerations, TrianglesInOrOnMatchBruteForceOnReadOnlyRecords)
{
    std::mt19937_64 rng(61);
    // Polygons have their own generator, so their sequence does not depend on how many numbers the
    // geometry and the island grid draw from the other one.
    std::mt19937 polygonRng(67);
    // Origins up to a million units away with spacings from 0.5 and any rotation make the
    // conversion between world and lattice lose digits, which is where a cell could be put on the
    // wrong side.
    std::uniform_real_distribution<double> offset(-1e6, 1e6), spacing(0.5, 4.0), turn(0, 2 * std::numbers::pi);
    for (int gridCase = 0; gridCase < 3; ++gridCase) {
        const VelkSurfaceGridGeometry g{offset(rng), offset(rng), spacing(rng), spacing(rng), turn(rng)};
        auto grid = velktest::makeIslandGrid(g, rng);
        for (int n = 0; n < 25; ++n) {
            const LatticePolygon polygon = velktest::randomLatticePolygon(polygonRng, kSide);
            // Each polygon is run both ways on the same grid: 3 grids, 25 polygons and 2 settings
            // give 150 checks.
            for (const bool includeCrossed : {false, true}) {
                SCOPED_TRACE(::testing::Message()
                             << "grid " << gridCase << " polygon " << n << " crossed " << includeCrossed);
                checkInOrOn(*grid, polygon, includeCrossed);
                if (HasFatalFailure()) return;
            }
        }
        // Writing works again afterwards.
        KoArray<KoGePoint3d> all = velktest::latticePolygonToWorld(g, {{-8, -8}, {200, -8}, {200, 200}, {-8, 200}});
        // The last ReadOnly has gone out of scope by now. Adding a boundary has to change the
        // grid, so kOk shows that write access really came back.
        EXPECT_EQ(grid->addBoundary(all, VelkSurface::kShowInside, false), VelkSurfaceStatus::kOk);
    }
}

// Every edge report of enumEdgesPolygon: per cell, the edges with their partial flags.
using EdgeReports = std::map<CellKey, std::vector<std::pair<int, bool>>>;

// The entry for a cell is created by its first report, so count() on the map tells whether the
// cell was reported at all. The vector keeps the order of the calls.
bool collectEdge(Cell& cell, Edge edge, void* user, bool partial)
{
    (*static_cast<EdgeReports*>(user))[cellKey(cell)].push_back({edge, partial});
    return true;
}

TEST(GridPolygonEnumerations, EdgesOfFilledCellsWholeAndOfCrossedCellsByTheirPieces)
{
    std::mt19937_64 rng(71);
    std::mt19937 polygonRng(73);
    const VelkSurfaceGridGeometry g{-250000.5, 3e5, 1.5, 2.5, 2.0};
    auto grid = velktest::makeIslandGrid(g, rng);
    static const std::vector<std::pair<int, bool>> kWhole = {{1, false}, {2, false}, {3, false}, {0, false}};
    for (int n = 0; n < 30; ++n) {
        const LatticePolygon polygon = velktest::randomLatticePolygon(polygonRng, kSide);
        // Only simple polygons are compared here, since the enumeration is asserted to return true
        // for each polygon that gets past this line.
        if (!velktest::isSimpleLatticePolygon(polygon)) continue;
        SCOPED_TRACE(n);
        const KoArray<KoGePoint3d> world = velktest::latticePolygonToWorld(g, polygon);
        EdgeReports inside, outside;
        {
            ReadOnly readOnly(*grid);
            // Both sides are collected in one call, each into its own map, and the last argument
            // asks for partial edges as well. If this fails, the return still runs the destructor
            // of readOnly.
            ASSERT_TRUE(grid->enumEdgesPolygon(world, collectEdge, &inside, collectEdge, &outside, true));
        }
        for (std::int32_t i = 0; i < kSide; ++i)
            for (std::int32_t j = 0; j < kSide; ++j) {
                Cell cell;
                grid->cellAtIJ(cell, i, j);
                // Lattice positions without an actual cell must stay silent on both sides,
                // wherever the polygon lies.
                if (!cell.isActualCell()) {
                    EXPECT_EQ(inside.count({i, j}) + outside.count({i, j}), 0u);
                    continue;
                }
                const CellSide side = velktest::classifyCell(polygon, i, j);
                if (side == CellSide::kCrossed) {
                    // A crossed cell reports its edges by their pieces when visible, nothing when hidden.
                    const std::size_t reported = inside.count({i, j}) + outside.count({i, j});
                    if (cell.isVisible()) {
                        EXPECT_GE(reported, 1u) << i << ", " << j;
                    } else {
                        EXPECT_EQ(reported, 0u) << i << ", " << j;
                    }
                    continue;
                }
                // Filled cells: every edge whole, in the order 1, 2, 3, 0, on their side only.
                EdgeReports& mine = side == CellSide::kInside ? inside : outside;
                // Visibility plays no part from here on: a hidden cell that the border does not
                // cross still reports its four whole edges, unlike a hidden crossed one.
                EdgeReports& other = side == CellSide::kInside ? outside : inside;
                // Indexing adds an empty list for a cell that was not reported, which then differs
                // from kWhole and fails with the cell's indices. Each cell is visited once, so the
                // added entry disturbs no later check.
                EXPECT_EQ(mine[CellKey(i, j)], kWhole) << i << ", " << j;
                EXPECT_EQ(other.count({i, j}), 0u) << i << ", " << j;
            }
    }
}

TEST(GridPolygonEnumerations, EdgesOfACrossedCellArePiecesOrWholeEdges)
{
    // Unit cells (0, 0) to (2, 2); a triangle cutting cell (1, 1) near its corner 0 (x + y < 2.3): its
    // bottom and left edges are partly inside, its right and top edges wholly outside.
    auto grid = velktest::makeFilledGrid({}, 0, 0, 3, 3, [](std::int32_t, std::int32_t) { return 0.0; });
    const KoArray<KoGePoint3d> triangle = velktest::makePolygon({{0.5, 0.5, 0}, {1.8, 0.5, 0}, {0.5, 1.8, 0}});
    EdgeReports inside, outside;
    ASSERT_TRUE(grid->enumEdgesPolygon(triangle, collectEdge, &inside, collectEdge, &outside, true));
    // On the bottom side y = 1 the slanted edge x + y = 2.3 passes at x = 1.3, so 1 to 1.3 is
    // inside and 1.3 to 2 outside. The left side is split likewise at y = 1.3. Edges 1 and 0
    // therefore appear in both maps as partial.
    EXPECT_EQ(inside[CellKey(1, 1)], (std::vector<std::pair<int, bool>>{{1, true}, {0, true}}));
    EXPECT_EQ(outside[CellKey(1, 1)],
              (std::vector<std::pair<int, bool>>{{1, true}, {2, false}, {3, false}, {0, true}}));
    // Without parts only whole edges come.
    inside.clear(), outside.clear();
    // The maps had to be cleared first, because collectEdge appends. With false as the last
    // argument the split edges 1 and 0 vanish from both sides, which leaves the inside map without
    // an entry for this cell.
    ASSERT_TRUE(grid->enumEdgesPolygon(triangle, collectEdge, &inside, collectEdge, &outside, false));
    EXPECT_EQ(inside.count(CellKey(1, 1)), 0u);
    EXPECT_EQ(outside[CellKey(1, 1)], (std::vector<std::pair<int, bool>>{{2, false}, {3, false}}));
    // An empty polygon returns true at once; one not valid for clipping false.
    int calls = 0;
    // Returns true on every call, so it would never end an enumeration itself. A count still at 0
    // afterwards means that neither polygon led to a call.
    const auto count = [](Cell&, Edge, void* n, bool) { return ++*static_cast<int*>(n) > 0; };
    EXPECT_TRUE(grid->enumEdgesPolygon(KoArray<KoGePoint3d>(), count, &calls, count, &calls, true));
    // Two corners enclose no area, so unlike the empty polygon this one is refused.
    EXPECT_FALSE(grid->enumEdgesPolygon(velktest::makePolygon({{0.5, 0.5, 0}, {2.5, 2.5, 0}}), count, &calls, count,
                                        &calls, true));
    EXPECT_EQ(calls, 0);
}

// The cell-side test: the cells with a side piece on the wanted side, hidden ones too, lie between
// the cells of that side and those plus the crossed ones.
TEST(GridPolygonEnumerations, CellsPolygonBySidePieces)
{
    std::mt19937_64 rng(79);
    std::mt19937 polygonRng(83);
    const VelkSurfaceGridGeometry g{7000.25, -12000.0, 2.0, 1.25, 5.0};
    auto grid = velktest::makeIslandGrid(g, rng);
    for (int n = 0; n < 30; ++n) {
        const LatticePolygon polygon = velktest::randomLatticePolygon(polygonRng, kSide);
        if (!velktest::isSimpleLatticePolygon(polygon)) continue;
        SCOPED_TRACE(n);
        KoArray<KoGePoint3d> world = velktest::latticePolygonToWorld(g, polygon);
        for (const bool wantInside : {true, false}) {
            std::set<CellKey> cells;
            const auto collect = [](Cell& cell, void* user) {
                // A cell reported a second time makes insert give false, which stops the
                // enumeration and fails the ASSERT_TRUE below. This is how the test checks that
                // each cell comes once.
                return static_cast<std::set<CellKey>*>(user)->insert(cellKey(cell)).second;
            };
            {
                ReadOnly readOnly(*grid);
                // One side is asked for at a time, with null for the callback and data of the
                // other.
                ASSERT_TRUE(wantInside ? grid->enumCellsPolygon(world, collect, &cells, nullptr, nullptr)
                                       : grid->enumCellsPolygon(world, nullptr, nullptr, collect, &cells));
            }
            for (std::int32_t i = 0; i < kSide; ++i)
                for (std::int32_t j = 0; j < kSide; ++j) {
                    Cell cell;
                    grid->cellAtIJ(cell, i, j);
                    const CellSide side = velktest::classifyCell(polygon, i, j);
                    const CellSide wanted = wantInside ? CellSide::kInside : CellSide::kOutside;
                    if (!cell.isActualCell()) continue;
                    // Cells wholly on the wanted side must be there and those wholly on the other
                    // must not. A crossed cell may be either, as that depends on which of its
                    // sides have a piece there.
                    if (side == wanted) {
                        EXPECT_EQ(cells.count({i, j}), 1u) << i << ", " << j;
                    } else if (side != CellSide::kCrossed) {
                        EXPECT_EQ(cells.count({i, j}), 0u) << i << ", " << j;
                    }
                }
        }
    }
}

TEST(GridPolygonEnumerations, SmallPolygonInsideOneCell)
{
    auto grid = velktest::makeFilledGrid({}, 0, 0, 3, 3, [](std::int32_t i, std::int32_t j) { return i + j; });
    velktest::setCellVisible(*grid, 0, 0, false);
    const KoArray<KoGePoint3d> small =
        velktest::makePolygon({{1.25, 1.25, 0}, {1.75, 1.25, 0}, {1.75, 1.75, 0}, {1.25, 1.75, 0}});
    int triangles = 0;
    const auto count = [](KoArray<KoGePoint3d>&, void* n) { return ++*static_cast<int*>(n) > 0; };
    // The side test finds every cell outside (hidden (0, 0) too) and none inside.
    EXPECT_TRUE(grid->enumTrianglesPolygon(small, count, &triangles, false));
    // All 9 cells with 4 triangles each, 36 in total. The polygon lies strictly within cell (1, 1)
    // and touches none of its sides, so by its sides even that cell counts as outside.
    EXPECT_EQ(triangles, 9 * 4);
    triangles = 0;
    EXPECT_TRUE(grid->enumTrianglesPolygon(small, count, &triangles, true));
    EXPECT_EQ(triangles, 0);
    // Inside or on: nothing inside; with the crossed cells the four triangles of (1, 1).
    InOrOnReport report{&grid->geometry(), {}};
    EXPECT_TRUE(grid->enumTrianglesInOrOnPolygon(small, collectInOrOn, &report, false));
    EXPECT_TRUE(report.cells.empty());
    EXPECT_TRUE(grid->enumTrianglesInOrOnPolygon(small, collectInOrOn, &report, true));
    // Fatal, because the lines below dereference begin().
    ASSERT_EQ(report.cells.size(), 1u);
    EXPECT_EQ(report.cells.begin()->first, CellKey(1, 1));
    EXPECT_EQ(report.cells.begin()->second.size(), 4u);
    // An empty polygon, or a folded one, is no polygon.
    EXPECT_FALSE(grid->enumTrianglesInOrOnPolygon(KoArray<KoGePoint3d>(), collectInOrOn, &report, true));
    // The first and third edges cross at (1.5, 1.5), so the outline folds over itself.
    EXPECT_FALSE(grid->enumTrianglesInOrOnPolygon(
        velktest::makePolygon({{0.5, 0.5, 0}, {2.5, 2.5, 0}, {2.5, 0.5, 0}, {0.5, 2.5, 0}}), collectInOrOn, &report,
        true));
}

// Each callback counts first and then returns whether the count is above 1, so it gives false on
// its first call only. An enumeration that went on after that would leave calls at 2 or more.
TEST(GridPolygonEnumerations, AFalseCallbackStopsEachEnumeration)
{
    auto grid = velktest::makeFilledGrid({}, 0, 0, 3, 3, [](std::int32_t i, std::int32_t j) { return i + j; });
    const KoArray<KoGePoint3d> all = velktest::makePolygon({{-1, -1, 0}, {4, -1, 0}, {4, 4, 0}, {-1, 4, 0}});
    // A copy that is not const, for enumCellsPolygon; the other enumerations take the const
    // polygon.
    KoArray<KoGePoint3d> allCopy(all);
    int calls = 0;
    EXPECT_FALSE(grid->enumTrianglesPolygon(
        all, [](KoArray<KoGePoint3d>&, void* n) { return ++*static_cast<int*>(n) > 1; }, &calls, true));
    EXPECT_EQ(calls, 1);
    calls = 0;
    EXPECT_FALSE(grid->enumTrianglesInOrOnPolygon(
        all, [](KoArray<KoGePoint3d>&, bool, bool, bool, void* n) { return ++*static_cast<int*>(n) > 1; }, &calls,
        true));
    EXPECT_EQ(calls, 1);
    calls = 0;
    EXPECT_FALSE(grid->enumCellsPolygon(
        allCopy, [](Cell&, void* n) { return ++*static_cast<int*>(n) > 1; }, &calls, nullptr, nullptr));
    EXPECT_EQ(calls, 1);
    calls = 0;
    EXPECT_FALSE(grid->enumEdgesPolygon(
        all, [](Cell&, Edge, void* n, bool) { return ++*static_cast<int*>(n) > 1; }, &calls, nullptr, nullptr, true));
    EXPECT_EQ(calls, 1);
    calls = 0;
    // Heights i + j run from 0 to 6 on this grid, so the band holds the whole surface and the
    // first triangle already gives a polygon.
    std::vector<std::pair<double, double>> bands = {{0.0, 10.0}};
    EXPECT_FALSE(grid->enumContourBandsPolygon(
        all, [](const KoArray<KoGePoint3d>&, void* n, int) { return ++*static_cast<int*>(n) > 1; }, &calls, nullptr,
        nullptr, bands, false));
    EXPECT_EQ(calls, 1);
}

TEST(GridPolygonEnumerations, BandsOfVisibleCellsTouchingThePolygon)
{
    // z = i: one band [0.5, 1.5] crosses the cells of column 0 and 1. Around all, every visible cell's
    // triangles give the same bands as the whole-surface enumeration; a hidden cell gives none.
    auto grid = velktest::makeFilledGrid({}, 0, 0, 3, 2, [](std::int32_t i, std::int32_t) { return double(i); });
    const auto countBand = [](const KoArray<KoGePoint3d>&, void* n, int) { return ++*static_cast<int*>(n) > 0; };
    std::vector<std::pair<double, double>> bands = {{0.5, 1.5}};
    // These helpers return a value, which rules out ASSERT inside them; a failed enumeration is
    // recorded and the count is compared regardless.
    const auto bandsInPolygon = [&](const KoArray<KoGePoint3d>& polygon) {
        int count = 0;
        EXPECT_TRUE(grid->enumContourBandsPolygon(polygon, countBand, &count, nullptr, nullptr, bands, false));
        return count;
    };
    const auto bandsOfSurface = [&] {
        int count = 0;
        VelkSurfaceImpEnumContourBandsData request;
        request.callback = countBand;
        // The request keeps only the addresses of count and bands, so both must live until the
        // enumeration returns.
        request.data = &count;
        request.bands = &bands;
        request.imp = grid.get();
        EXPECT_TRUE(grid->enumContourBands(&request));
        return count;
    };
    const KoArray<KoGePoint3d> all = velktest::makePolygon({{-1, -1, 0}, {4, -1, 0}, {4, 3, 0}, {-1, 3, 0}});
    const int everything = bandsOfSurface();
    // Without this, an enumeration that found nothing would make the comparisons below pass as 0
    // against 0.
    ASSERT_GT(everything, 0);
    EXPECT_EQ(bandsInPolygon(all), everything);
    velktest::setCellVisible(*grid, 0, 0, false);
    // Hiding cell (0, 0), whose heights 0 to 1 reach into the band, must lower both counts
    // equally. The next check makes sure that they really fell.
    EXPECT_EQ(bandsInPolygon(all), bandsOfSurface());
    EXPECT_LT(bandsInPolygon(all), everything);
    // Around column 2 only (z 2 to 3): no band.
    EXPECT_EQ(bandsInPolygon(velktest::makePolygon({{2.2, 0.2, 0}, {2.8, 0.2, 0}, {2.8, 1.8, 0}, {2.2, 1.8, 0}})), 0);
}

} // namespace
