#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "grid/VelkSurfaceGridImp.h"
#include "platform/math/VelkGeUtils.h"
#include "support/VelkGeometryOracles.h"
#include "support/VelkGridFixtures.h"
#include "support/VelkGridPolygonOracle.h"

namespace {

using Record = VelkSurfaceGridPointRecord;
using velktest::CellSide;
using velktest::LatticePolygon;

constexpr std::int32_t kSide = 24; // cells 0 .. 23 in each direction

// Node (i, j) of the fixture has an elevation unless it lies on the square ring at Chebyshev distance
// 7 from node (12, 12): the cells touching the ring are missing, a gap two cells wide (lattice 4 to 6
// and 18 to 20) between the island of cells (6, 6) to (17, 17) and the rest.
bool hasNode(std::int32_t i, std::int32_t j)
{
    return std::max(std::abs(i - 12), std::abs(j - 12)) != 7;
}

std::unique_ptr<VelkSurfaceGridImp> islandGrid(const VelkSurfaceGridGeometry& geometry, std::mt19937_64& rng)
{
    auto grid = std::make_unique<VelkSurfaceGridImp>(geometry);
    for (std::int32_t i = 0; i <= kSide; ++i)
        for (std::int32_t j = 0; j <= kSide; ++j)
            if (hasNode(i, j)) {
                EXPECT_EQ(grid->addPoint(i, j, 0.1 * i + j), VelkSurfaceGridStatus::kOk);
            }
    std::bernoulli_distribution hide(0.3), mark(0.1);
    for (std::int32_t i = 0; i < kSide; ++i)
        for (std::int32_t j = 0; j < kSide; ++j) {
            if (hide(rng)) velktest::setCellVisible(*grid, i, j, false);
            // Marks of other operations must survive, and must not stop the fill.
            if (mark(rng)) grid->handleOf(i, j).setFlags(Record::kCellProcessed | Record::kCellProcessed2);
        }
    return grid;
}

std::vector<std::uint32_t> allFlags(VelkSurfaceGridImp& grid)
{
    std::vector<std::uint32_t> flags;
    for (std::int32_t i = -1; i <= kSide + 1; ++i)
        for (std::int32_t j = -1; j <= kSide + 1; ++j) {
            const Record* r = grid.getPointRecord(i, j, false);
            flags.push_back(r ? r->flags : 0xFFFFFFFFu);
        }
    return flags;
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
    if (side == CellSide::kInside) return type != 2;
    return type == 4 ? false : before;
}

void checkBoundary(VelkSurfaceGridImp& grid, const LatticePolygon& polygon, int type)
{
    const VelkSurfaceGridGeometry& g = grid.geometry();
    KoArray<KoGePoint3d> world = velktest::latticePolygonToWorld(g, polygon);
    const std::vector<std::uint32_t> before = allFlags(grid);
    const bool simple = velktest::isSimpleLatticePolygon(polygon);
    const auto status = grid.addBoundary(world, static_cast<VelkSurface::VelkSurfaceBoundaryType>(type), false);
    EXPECT_EQ(world.length(), std::int32_t(polygon.size()));
    const std::vector<std::uint32_t> after = allFlags(grid);
    ASSERT_EQ(before.size(), after.size());
    if (!simple) {
        EXPECT_EQ(status, VelkSurfaceStatus::kInvalidBoundary);
        EXPECT_EQ(before, after);
        return;
    }
    ASSERT_EQ(status, VelkSurfaceStatus::kOk);
    std::size_t k = 0;
    for (std::int32_t i = -1; i <= kSide + 1; ++i)
        for (std::int32_t j = -1; j <= kSide + 1; ++j, ++k) {
            EXPECT_EQ(before[k] & ~Record::kVisibleCell, after[k] & ~Record::kVisibleCell) << i << ", " << j;
            VelkSurfaceGridCell cell;
            grid.cellAtIJ(cell, i, j);
            if (!cell.isActualCell()) continue;
            const CellSide side = velktest::classifyCell(polygon, i, j);
            EXPECT_EQ(isVisible(grid, i, j), expectedVisibility(side, type, (before[k] & Record::kVisibleCell) != 0))
                << "cell " << i << ", " << j << " side " << int(side);
        }
}

// Random star polygons in eighths of a cell, vertices now and then pulled onto a node or a line.
LatticePolygon randomPolygon(std::mt19937& rng)
{
    std::uniform_int_distribution<int> count(3, 12), radius(6, 120), centre(-16, 8 * kSide + 16);
    std::bernoulli_distribution snap(0.25);
    const KoArray<KoGePoint3d> star =
        velktest::makeStarPolygon(rng, count(rng), KoGePoint3d(centre(rng), centre(rng), 0), radius(rng));
    LatticePolygon polygon;
    for (const KoGePoint3d& p : star) {
        velktest::LatticeVertex v{std::int64_t(p.x), std::int64_t(p.y)};
        if (snap(rng)) v.a = 8 * std::int64_t(std::round(p.x / 8.0));
        if (snap(rng)) v.b = 8 * std::int64_t(std::round(p.y / 8.0));
        if (!polygon.empty() && polygon.back().a == v.a && polygon.back().b == v.b) continue;
        polygon.push_back(v);
    }
    return polygon;
}

TEST(GridBoundary, MatchesBruteForceOnRandomPolygonsOverRotatedGrids)
{
    std::mt19937_64 rng(41);
    std::mt19937 polygonRng(43);
    std::uniform_real_distribution<double> offset(-1e6, 1e6), spacing(0.5, 4.0), turn(0, 2 * std::numbers::pi);
    int simple = 0;
    for (int gridCase = 0; gridCase < 6; ++gridCase) {
        const VelkSurfaceGridGeometry g{offset(rng), offset(rng), spacing(rng), spacing(rng), turn(rng)};
        auto grid = islandGrid(g, rng);
        for (int n = 0; n < 40; ++n) {
            const LatticePolygon polygon = randomPolygon(polygonRng);
            simple += velktest::isSimpleLatticePolygon(polygon);
            for (const int type : {1, 2, 3, 4}) {
                SCOPED_TRACE(::testing::Message() << "grid " << gridCase << " polygon " << n << " type " << type);
                checkBoundary(*grid, polygon, type);
                if (HasFatalFailure()) return;
            }
        }
    }
    EXPECT_GT(simple, 150); // mostly simple, a few folded ones for the failure path
}

TEST(GridBoundary, PolygonsAlongGridLinesAndThroughNodes)
{
    std::mt19937_64 rng(47);
    const VelkSurfaceGridGeometry g{512345.25, 4100000.75, 2.5, 1.5, 0.7};
    auto grid = islandGrid(g, rng);
    const LatticePolygon cases[] = {
        {{16, 16}, {48, 16}, {48, 48}, {16, 48}},           // cells (2, 2) to (5, 5) on their sides
        {{16, 16}, {16, 48}, {48, 48}, {48, 16}},           // the same clockwise
        {{12, 12}, {13, 12}, {13, 13}, {12, 13}},           // inside one cell
        {{8, 8}, {64, 64}, {8, 120}, {40, 64}},             // through nodes on diagonals
        {{24, 4}, {100, 4}, {100, 60}, {24, 60}, {24, 40}}, // along lines, vertex on a line
        {{-8, -8}, {200, -8}, {200, 200}, {-8, 200}},       // around the whole grid
        {{44, 44}, {156, 44}, {156, 156}, {44, 156}},       // in the gap around the island
        {{44, 44}, {156, 44}, {156, 156}, {44, 156}, {100, 100}},
    };
    for (const LatticePolygon& polygon : cases)
        for (const int type : {1, 2, 4}) {
            SCOPED_TRACE(::testing::Message()
                         << "first vertex " << polygon[0].a << ", " << polygon[0].b << " type " << type);
            checkBoundary(*grid, polygon, type);
        }
}

TEST(GridBoundary, AroundTheWholeGridShowsEverything)
{
    auto grid = velktest::makeFilledGrid({}, 0, 0, 4, 4, [](std::int32_t, std::int32_t) { return 1.0; });
    velktest::setCellVisible(*grid, 1, 1, false);
    KoArray<KoGePoint3d> around = velktest::makePolygon({{-1, -1, 0}, {5, -1, 0}, {5, 5, 0}, {-1, 5, 0}});
    ASSERT_EQ(grid->addBoundary(around, VelkSurface::kHideAllShowInside, false), VelkSurfaceStatus::kOk);
    for (std::int32_t i = 0; i < 4; ++i)
        for (std::int32_t j = 0; j < 4; ++j) EXPECT_TRUE(isVisible(*grid, i, j)) << i << ", " << j;
    ASSERT_EQ(grid->addBoundary(around, VelkSurface::kHideInside, false), VelkSurfaceStatus::kOk);
    for (std::int32_t i = 0; i < 4; ++i)
        for (std::int32_t j = 0; j < 4; ++j) EXPECT_FALSE(isVisible(*grid, i, j)) << i << ", " << j;
}

TEST(GridBoundary, InvalidPolygonsChangeNothing)
{
    auto grid = velktest::makeFilledGrid({}, 0, 0, 4, 4, [](std::int32_t, std::int32_t) { return 1.0; });
    const std::vector<std::uint32_t> before = allFlags(*grid);
    KoArray<KoGePoint3d> empty;
    EXPECT_EQ(grid->addBoundary(empty, VelkSurface::kHideAllShowInside, false), VelkSurfaceStatus::kInvalidBoundary);
    EXPECT_EQ(empty.length(), 0);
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
    EXPECT_GT(VelkGeUtils::polygonArea(open, true), 0.0);
    KoArray<KoGePoint3d> closed =
        velktest::makePolygon({{0.5, 0.5, 0}, {3.5, 0.5, 0}, {3.5, 3.5, 0}, {0.5, 3.5, 0}, {0.5, 0.5, 0}});
    ASSERT_EQ(grid->addBoundary(closed, VelkSurface::kShowInside, false), VelkSurfaceStatus::kOk);
    EXPECT_EQ(closed.length(), 5);
}

} // namespace
