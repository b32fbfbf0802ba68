#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <numbers>
#include <random>
#include <vector>

#include "VelkSurfaceGrid.h"
#include "VelkSurfaceTolerances.h"
#include "grid/VelkSurfaceGridImp.h"
#include "platform/geometry/KoGeLineSeg3d.h"
#include "support/VelkGridFixtures.h"
#include "support/VelkGridLineWalkOracle.h"

namespace {

using velktest::GridWalkReport;
using Cell = VelkSurfaceGridCell;

constexpr int kNone = 4;

// Unit cells (0, 0) to (5, 5), z = x + 10 y.
std::unique_ptr<VelkSurfaceGridImp> unitGrid()
{
    return velktest::makeFilledGrid({}, 0, 0, 6, 6, [](std::int32_t i, std::int32_t j) { return i + 10.0 * j; });
}

struct Expected {
    std::int32_t i, j;
    int edge, corner;
};

void expectReports(const std::vector<GridWalkReport>& got, const std::vector<Expected>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t k = 0; k < want.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(got[k].i, want[k].i);
        EXPECT_EQ(got[k].j, want[k].j);
        EXPECT_EQ(got[k].edge, want[k].edge);
        EXPECT_EQ(got[k].corner, want[k].corner);
    }
}

struct WalkCase {
    const char* name;
    double x1, y1, x2, y2;
    std::vector<Expected> want;
};

TEST(GridLineWalk, ReportsEndsAndEveryLineOrNodeInTheCellBeforeIt)
{
    const WalkCase cases[] = {
        {"inside one cell", 1.2, 1.3, 1.7, 1.6, {{1, 1, kNone, kNone}, {1, 1, kNone, kNone}}},
        {"along i through three lines",
         0.5,
         0.5,
         3.5,
         0.5,
         {{0, 0, kNone, kNone}, {0, 0, 2, kNone}, {1, 0, 2, kNone}, {2, 0, 2, kNone}, {3, 0, kNone, kNone}}},
        {"up and right through two nodes",
         0.5,
         0.5,
         2.5,
         2.5,
         {{0, 0, kNone, kNone}, {0, 0, kNone, 2}, {1, 1, kNone, 2}, {2, 2, kNone, kNone}}},
        // i ascending while j descends: each node in the cell above and to the left of it.
        {"down and right through two nodes",
         0.5,
         2.5,
         2.5,
         0.5,
         {{0, 2, kNone, kNone}, {0, 2, kNone, 1}, {1, 1, kNone, 1}, {2, 0, kNone, kNone}}},
        {"up and left through two nodes",
         2.5,
         0.5,
         0.5,
         2.5,
         {{2, 0, kNone, kNone}, {2, 0, kNone, 3}, {1, 1, kNone, 3}, {0, 2, kNone, kNone}}},
        {"down and left through a node",
         2.5,
         2.5,
         1.5,
         1.5,
         {{2, 2, kNone, kNone}, {2, 2, kNone, 0}, {1, 1, kNone, kNone}}},
        {"starting and ending on lines", 1.0, 1.5, 3.0, 1.5, {{1, 1, 0, kNone}, {1, 1, 2, kNone}, {2, 1, 2, kNone}}},
        {"zero length", 1.5, 1.5, 1.5, 1.5, {{1, 1, kNone, kNone}, {1, 1, kNone, kNone}}},
        // Along a line the stretch belongs to the cell on its left.
        {"along j-line 2 going right",
         0.5,
         2.0,
         2.5,
         2.0,
         {{0, 2, 1, kNone}, {0, 2, kNone, 1}, {1, 2, kNone, 1}, {2, 2, 1, kNone}}},
        {"along j-line 2 going left", 2.5, 2.0, 1.5, 2.0, {{2, 2, 1, kNone}, {2, 1, kNone, 3}, {1, 1, 3, kNone}}},
        {"along i-line 3 going up", 3.0, 0.5, 3.0, 1.5, {{3, 0, 0, kNone}, {2, 0, kNone, 2}, {2, 1, 2, kNone}}},
        {"along i-line 3 going down", 3.0, 1.5, 3.0, 0.5, {{3, 1, 0, kNone}, {3, 1, kNone, 0}, {3, 0, 0, kNone}}},
    };
    auto grid = unitGrid();
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.name);
        expectReports(velktest::collectGridWalk(*grid, c.x1, c.y1, c.x2, c.y2), c.want);
    }
}

TEST(GridLineWalk, EndOnASideOfAHiddenCellIsInTheCellTheWalkCameThrough)
{
    // Coming down into node-free side j = 2 of hidden cell (1, 2): the end belongs to that cell, not to
    // visible (1, 1), which locateXY would choose for the position.
    auto grid = unitGrid();
    velktest::setCellVisible(*grid, 1, 2, false);
    const auto reports = velktest::collectGridWalk(*grid, 1.5, 2.5, 1.5, 2.0);
    expectReports(reports, {{1, 2, kNone, kNone}, {1, 2, 1, kNone}});
    // The start on that side, walking up, is the located visible cell; the end lies in (1, 2).
    const auto up = velktest::collectGridWalk(*grid, 1.5, 2.0, 1.5, 2.5);
    expectReports(up, {{1, 1, 3, kNone}, {1, 2, kNone, kNone}});
}

TEST(GridLineWalk, ElevationsOnTheSurfaceAndZeroOffIt)
{
    auto grid = unitGrid();
    const auto reports = velktest::collectGridWalk(*grid, -1.5, 0.25, 2.5, 0.25);
    ASSERT_EQ(reports.size(), 6u);
    EXPECT_EQ(reports[0].z, 0.0); // off the grid
    EXPECT_EQ(reports[1].z, 0.0);
    for (std::size_t k = 2; k < reports.size(); ++k)
        EXPECT_NEAR(reports[k].z, reports[k].x + 10.0 * reports[k].y, 1e-12) << k;
}

TEST(GridLineWalk, CallbackFalseStopsTheWalk)
{
    auto grid = unitGrid();
    using Edge = VelkSurfaceGrid::VelkSurfaceGridCellEdge;
    using Corner = VelkSurfaceGrid::VelkSurfaceGridCellPoint;
    int calls = 0;
    const auto countTo3 = [](Cell&, Edge, Corner, double, double, double, void* n) {
        return ++*static_cast<int*>(n) < 3;
    };
    EXPECT_FALSE(grid->enumCellPointsAlongLine(0.5, 0.5, 4.5, 0.5, countTo3, &calls));
    EXPECT_EQ(calls, 3);
    // An end past the index limits: nothing reported.
    calls = 0;
    EXPECT_FALSE(grid->enumCellPointsAlongLine(0.5, 0.5, 1e300, 0.5, countTo3, &calls));
    EXPECT_EQ(calls, 0);
}

// Where a world position lies on the lattice.
struct LatticePosition {
    double fi, fj;
};

LatticePosition latticeOf(const VelkSurfaceGridGeometry& g, double x, double y)
{
    const double c = std::cos(g.orientation), s = std::sin(g.orientation);
    const double dx = x - g.originX, dy = y - g.originY;
    return {(dx * c + dy * s) / g.xSpacing, (-dx * s + dy * c) / g.ySpacing};
}

// The report's position lies on the edge or corner it names in its cell.
void expectOnReportedPlace(const VelkSurfaceGridGeometry& g, const GridWalkReport& r)
{
    const LatticePosition p = latticeOf(g, r.x, r.y);
    const double ti = 2 * VelkSurfaceTolerances::m_pointLiesOnTriangleEdge / g.xSpacing;
    const double tj = 2 * VelkSurfaceTolerances::m_pointLiesOnTriangleEdge / g.ySpacing;
    static constexpr int kCornerDi[4] = {0, 1, 1, 0}, kCornerDj[4] = {0, 0, 1, 1};
    if (r.corner != kNone) {
        EXPECT_NEAR(p.fi, r.i + kCornerDi[r.corner], ti);
        EXPECT_NEAR(p.fj, r.j + kCornerDj[r.corner], tj);
        return;
    }
    EXPECT_GE(p.fi, r.i - ti);
    EXPECT_LE(p.fi, r.i + 1 + ti);
    EXPECT_GE(p.fj, r.j - tj);
    EXPECT_LE(p.fj, r.j + 1 + tj);
    if (r.edge == 0 || r.edge == 2) {
        EXPECT_NEAR(p.fi, r.i + (r.edge == 2), ti);
    }
    if (r.edge == 1 || r.edge == 3) {
        EXPECT_NEAR(p.fj, r.j + (r.edge == 3), tj);
    }
}

// The properties every walk keeps: reports in order along the segment, each on the place it names,
// consecutive reports in a shared cell, the stretch before a report inside the cell it names, and
// as many reports as the exact count of lattice crossings.
void checkWalk(VelkSurfaceGridImp& grid, const velktest::LatticeSegment& s)
{
    const VelkSurfaceGridGeometry& g = grid.geometry();
    const double d = velktest::kLatticeDenominator;
    double x1, y1, x2, y2;
    velktest::latticeToWorld(g, s.a / d, s.b / d, x1, y1);
    velktest::latticeToWorld(g, s.c / d, s.d / d, x2, y2);
    SCOPED_TRACE(::testing::Message() << "lattice (" << s.a << ", " << s.b << ") - (" << s.c << ", " << s.d
                                      << ") / 8, origin " << g.originX << ", " << g.originY << ", spacings "
                                      << g.xSpacing << ", " << g.ySpacing << ", orientation " << g.orientation);
    bool walked = false;
    const auto reports = velktest::collectGridWalk(grid, x1, y1, x2, y2, &walked);
    EXPECT_TRUE(walked);
    ASSERT_EQ(std::int64_t(reports.size()), velktest::expectedWalkReportCount(s));
    const double dx = x2 - x1, dy = y2 - y1, length2 = dx * dx + dy * dy;
    double previousParam = -1.0;
    for (std::size_t k = 0; k < reports.size(); ++k) {
        SCOPED_TRACE(k);
        const GridWalkReport& r = reports[k];
        expectOnReportedPlace(g, r);
        const double param = length2 > 0 ? ((r.x - x1) * dx + (r.y - y1) * dy) / length2 : 0.0;
        EXPECT_GE(param, previousParam - 1e-12);
        previousParam = param;
        if (k == 0) continue;
        const GridWalkReport& p = reports[k - 1];
        Cell a, b;
        grid.cellAtIJ(a, p.i, p.j);
        grid.cellAtIJ(b, r.i, r.j);
        int edge, corner;
        EXPECT_TRUE(grid.translateCellLocation(a, p.edge, p.corner, b, edge, corner));
        const LatticePosition mid = latticeOf(g, 0.5 * (p.x + r.x), 0.5 * (p.y + r.y));
        EXPECT_GE(mid.fi, r.i - 1e-6);
        EXPECT_LE(mid.fi, r.i + 1 + 1e-6);
        EXPECT_GE(mid.fj, r.j - 1e-6);
        EXPECT_LE(mid.fj, r.j + 1 + 1e-6);
    }
}

// A grid of 20 x 20 cells with some hidden, so that locateXY picks neighbours at the ends.
std::unique_ptr<VelkSurfaceGridImp> randomGrid(std::mt19937_64& rng)
{
    std::uniform_real_distribution<double> offset(-1e6, 1e6), spacing(0.5, 3.0), turn(0.0, 2 * std::numbers::pi);
    const VelkSurfaceGridGeometry g{offset(rng), offset(rng), spacing(rng), spacing(rng), turn(rng)};
    auto grid = velktest::makeFilledGrid(g, 0, 0, 20, 20, [](std::int32_t i, std::int32_t j) { return i * 0.5 - j; });
    std::bernoulli_distribution hide(0.2);
    for (std::int32_t i = 0; i < 20; ++i)
        for (std::int32_t j = 0; j < 20; ++j)
            if (hide(rng)) velktest::setCellVisible(*grid, i, j, false);
    return grid;
}

TEST(GridLineWalk, RandomSegmentsOnRotatedGridsFarFromTheOrigin)
{
    std::mt19937_64 rng(19);
    std::uniform_int_distribution<std::int64_t> eighth(-24, 184); // -3 to 23 cells
    std::uniform_int_distribution<std::int64_t> onLine(-3, 23);
    std::bernoulli_distribution snap(0.3);
    for (int gridCase = 0; gridCase < 12; ++gridCase) {
        auto grid = randomGrid(rng);
        for (int n = 0; n < 150; ++n) {
            // Ends now and then exactly on a line or a node.
            const auto coordinate = [&] { return snap(rng) ? onLine(rng) * 8 : eighth(rng); };
            checkWalk(*grid, {coordinate(), coordinate(), coordinate(), coordinate()});
            if (HasFatalFailure()) return;
        }
    }
}

TEST(GridLineWalk, ThroughNodesInAllEightDirections)
{
    std::mt19937_64 rng(23);
    for (int gridCase = 0; gridCase < 6; ++gridCase) {
        auto grid = randomGrid(rng);
        ASSERT_TRUE(grid->enableWrite(false)); // the walk only reads
        for (const int di : {-1, 0, 1})
            for (const int dj : {-1, 0, 1}) {
                if (di == 0 && dj == 0) continue;
                SCOPED_TRACE(::testing::Message() << "direction " << di << ", " << dj);
                // From half a cell before node (10, 10) past five nodes, from a node to a node, and
                // along lines and diagonals that start and end between nodes.
                checkWalk(*grid, {80 - 4 * di, 80 - 4 * dj, 80 + 44 * di, 80 + 44 * dj});
                checkWalk(*grid, {80, 80, 80 + 40 * di, 80 + 40 * dj});
                checkWalk(*grid, {80 + 3 * dj, 80 - 3 * di, 80 + 3 * dj + 37 * di, 80 - 3 * di + 37 * dj});
            }
    }
}

// Point form and segment form.

struct PointReport {
    KoGePoint3d p;
    int code;
};

std::vector<PointReport> pointForm(VelkSurfaceGridImp& grid, double x1, double y1, double x2, double y2)
{
    std::vector<PointReport> points;
    EXPECT_TRUE(grid.enumPointsAlongLine(
        KoGePoint3d(x1, y1, 0), KoGePoint3d(x2, y2, 0),
        [](const KoGePoint3d& p, VelkSurface::EnumPointsAlongPolylinePointCode code, void* data) {
            static_cast<std::vector<PointReport>*>(data)->push_back({p, code});
            return true;
        },
        &points));
    return points;
}

TEST(GridPointsAlongLine, AddInnerEdgeCrossingsOfVisibleCells)
{
    auto grid = unitGrid();
    // Across method-2 cell (1, 1) below its midpoint: the half-diagonals from corners 0 and 1.
    auto points = pointForm(*grid, 1.0, 1.25, 2.0, 1.25);
    ASSERT_EQ(points.size(), 4u);
    EXPECT_EQ(points[0].code, VelkSurface::kStartPointOnSurface);
    EXPECT_NEAR(points[1].p.x, 1.25, 1e-12);
    EXPECT_NEAR(points[2].p.x, 1.75, 1e-12);
    for (const PointReport& r : points) EXPECT_NEAR(r.p.z, r.p.x + 10.0 * r.p.y, 1e-12);
    for (std::size_t k = 1; k < points.size(); ++k) EXPECT_EQ(points[k].code, VelkSurface::kInteriorPointOnSurface);

    // Method 0: one diagonal; hidden: no inner crossing and code 4.
    velktest::setCellMethod(*grid, 1, 1, 0);
    EXPECT_EQ(pointForm(*grid, 1.0, 1.25, 2.0, 1.25).size(), 3u);
    velktest::setCellVisible(*grid, 1, 1, false);
    points = pointForm(*grid, 1.1, 1.25, 1.9, 1.25);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].code, VelkSurface::kStartPointOffSurface);
    EXPECT_EQ(points[1].code, VelkSurface::kInteriorPointOffSurface);
}

TEST(GridPointsAlongLine, AlongAVisibleEdgeOnlyTheWalkPoints)
{
    auto grid = unitGrid();
    velktest::setCellVisible(*grid, 1, 1, false);
    // Along the side j = 1 of hidden (1, 1) over visible (1, 0): no inner crossing, on surface.
    const auto points = pointForm(*grid, 1.0, 1.0, 2.0, 1.0);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[1].code, VelkSurface::kInteriorPointOnSurface);
}

TEST(GridSegmentForm, SplitsRunsAtHiddenCells)
{
    VelkSurfaceGrid grid;
    for (std::int32_t i = 0; i <= 5; ++i)
        for (std::int32_t j = 0; j <= 2; ++j) ASSERT_EQ(grid.addPoint(i, j, 2.0 * i), VelkSurfaceGridStatus::kOk);
    VelkSurfaceGridCell hidden;
    ASSERT_TRUE(grid.cellAtIJ(2, 0, hidden));
    grid.setVisibility(hidden, false);

    std::vector<std::vector<KoGePoint3d>> runs;
    const KoGeLineSeg3d segment(KoGePoint3d(0.5, 0.5, 0), KoGePoint3d(4.5, 0.5, 0));
    EXPECT_TRUE(grid.enumPointsAlongLine(
        segment,
        [](const KoArray<KoGePoint3d>& run, const KoGeLineSeg3d&, void* data) {
            static_cast<std::vector<std::vector<KoGePoint3d>>*>(data)->emplace_back(run.begin(), run.end());
            return true;
        },
        &runs));
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].size(), 3u); // start, x = 1, x = 2
    EXPECT_EQ(runs[1].size(), 3u); // x = 3, x = 4, end
    EXPECT_DOUBLE_EQ(runs[1].front().x, 3.0);
    EXPECT_DOUBLE_EQ(runs[1].front().z, 6.0);

    KoArray<KoGePoint3d> points;
    EXPECT_EQ(grid.findPointsAlongLine(segment, points), VelkSurfaceStatus::kOk);
    EXPECT_EQ(points.length(), 6);
}

} // namespace

namespace {

// Near-degenerate segments, whose crossings fall within the edge tolerance of other lines and nodes:
// nearly along a line, grazing nodes, ends a hair off lines. Counts are not defined there, but the
// walk must still go in order and keep consecutive reports in a shared cell.
TEST(GridLineWalk, ReportsShareCellsAlsoWithinTheTolerance)
{
    std::mt19937_64 rng(29);
    std::uniform_int_distribution<int> node(2, 18);
    std::uniform_real_distribution<double> hair(-3e-4, 3e-4);
    std::uniform_int_distribution<int> pick(0, 3);
    for (int gridCase = 0; gridCase < 8; ++gridCase) {
        auto grid = randomGrid(rng);
        const VelkSurfaceGridGeometry& g = grid->geometry();
        const double scale = 1.0 / std::min(g.xSpacing, g.ySpacing);
        for (int n = 0; n < 300; ++n) {
            double fi1 = node(rng), fj1 = node(rng), fi2 = node(rng), fj2 = node(rng);
            switch (pick(rng)) {
            case 0:
                fj2 = fj1;
                break; // along a j-line
            case 1:
                fi2 = fi1;
                break; // along an i-line
            case 2:
                fi2 = fi1 + (fj2 - fj1);
                break; // diagonal through nodes
            default:
                fi1 += 0.5;
                fj2 += 0.5;
                break;
            }
            fi1 += hair(rng) * scale, fj1 += hair(rng) * scale, fi2 += hair(rng) * scale, fj2 += hair(rng) * scale;
            double x1, y1, x2, y2;
            velktest::latticeToWorld(g, fi1, fj1, x1, y1);
            velktest::latticeToWorld(g, fi2, fj2, x2, y2);
            SCOPED_TRACE(::testing::Message()
                         << std::setprecision(17) << "lattice " << fi1 << ", " << fj1 << " - " << fi2 << ", " << fj2);
            const auto reports = velktest::collectGridWalk(*grid, x1, y1, x2, y2);
            ASSERT_GE(reports.size(), 2u);
            const double dx = x2 - x1, dy = y2 - y1, length2 = dx * dx + dy * dy;
            for (std::size_t k = 1; k < reports.size(); ++k) {
                const GridWalkReport &p = reports[k - 1], &r = reports[k];
                Cell a, b;
                grid->cellAtIJ(a, p.i, p.j);
                grid->cellAtIJ(b, r.i, r.j);
                int edge, corner;
                ASSERT_TRUE(grid->translateCellLocation(a, p.edge, p.corner, b, edge, corner)) << k;
                if (length2 > 0) {
                    EXPECT_LE(((p.x - x1) * dx + (p.y - y1) * dy), ((r.x - x1) * dx + (r.y - y1) * dy) + 1e-9);
                }
            }
        }
    }
}

} // namespace
