#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <utility>

#include "VelkSurfaceGrid.h"
#include "VelkSurfaceTolerances.h"
#include "grid/VelkSurfaceGridImp.h"
#include "support/VelkGridFixtures.h"
#include "support/VelkScopedTempDir.h"

namespace {

// The four-triangle plane of a cell split around its midpoint, chosen by branching: the first of
// bottom, right, top and left that holds (s, t).
double branchingMidpointElevation(const double (&c)[4], double s, double t)
{
    const double m2 = 0.5 * (c[0] + c[1] + c[2] + c[3]);
    if (t <= s)
        return t <= 1.0 - s ? c[0] + s * (c[1] - c[0]) + t * (m2 - c[0] - c[1])
                            : c[1] + t * (c[2] - c[1]) + (1.0 - s) * (m2 - c[1] - c[2]);
    return t >= 1.0 - s ? c[3] + s * (c[2] - c[3]) + (1.0 - t) * (m2 - c[2] - c[3])
                        : c[0] + t * (c[3] - c[0]) + s * (m2 - c[0] - c[3]);
}

// On unit spacings from the origin the query's position in cell (i, j) is
// s = ((x + tolerance) - i) - tolerance, so the branching form gives the bits it must return.
void expectBitsOfTheBranchingForm(VelkSurfaceGridImp& grid, double x, double y)
{
    const double tolerance = VelkSurfaceTolerances::m_pointLiesOnTriangleEdge;
    const double i = std::floor(x + tolerance), j = std::floor(y + tolerance);
    const double s = ((x + tolerance) - i) - tolerance, t = ((y + tolerance) - j) - tolerance;
    if (s < tolerance || t < tolerance) return; // on a grid line: the cell route answers
    double c[4];
    const std::int32_t di[4] = {0, 1, 1, 0}, dj[4] = {0, 0, 1, 1};
    for (int k = 0; k < 4; ++k)
        c[k] =
            grid.getPointRecord(static_cast<std::int32_t>(i) + di[k], static_cast<std::int32_t>(j) + dj[k], false)->z;
    double z = 0;
    ASSERT_EQ(grid.findElevationAtXY(x, y, z), VelkSurfaceStatus::kOk) << x << ", " << y;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(z), std::bit_cast<std::uint64_t>(branchingMidpointElevation(c, s, t)))
        << x << ", " << y;
}

// On random positions and on both diagonals, where the tie rules decide the triangle. Cells of the
// last block column and row take the general path and must agree bit for bit as well.
TEST(GridElevation, MidpointCellsGiveTheBitsOfTheBranchingForm)
{
    constexpr int kSide = 70; // past one block, so that some cells straddle a block side
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const auto grid = velktest::makeFilledGrid({}, 0, 0, kSide, kSide, [&](int, int) { return 200 * unit(rng) - 100; });
    const auto check = [&](double x, double y) { expectBitsOfTheBranchingForm(*grid, x, y); };
    for (int k = 0; k < 20000; ++k) {
        const double x = (kSide - 0.01) * unit(rng), y = (kSide - 0.01) * unit(rng);
        check(x, y);
        const double cellX = static_cast<int>(x), cellY = static_cast<int>(y), f = unit(rng);
        check(cellX + f, cellY + f);       // the rising diagonal
        check(cellX + f, cellY + 1.0 - f); // the falling one
        check(cellX + 0.5, cellY + 0.5);   // the midpoint
    }
}

// Node elevations by (i, j), a later addition replacing an earlier one.
using Nodes = std::map<std::pair<std::int32_t, std::int32_t>, double>;

Nodes nodesOf(std::int32_t i0, std::int32_t j0, std::int32_t i1, std::int32_t j1, double scale)
{
    Nodes nodes;
    for (std::int32_t i = i0; i <= i1; ++i)
        for (std::int32_t j = j0; j <= j1; ++j) nodes[{i, j}] = scale * std::sin(0.3 * i + 0.7 * j) + 0.01 * i * j;
    return nodes;
}

void addNodes(VelkSurfaceGrid& grid, const Nodes& nodes)
{
    for (const auto& [ij, z] : nodes) ASSERT_EQ(grid.addPoint(ij.first, ij.second, z), VelkSurfaceGridStatus::kOk);
}

Nodes merged(Nodes a, const Nodes& b)
{
    for (const auto& [ij, z] : b) a[ij] = z;
    return a;
}

// Around every kind of store change (blocks added in front of the table, records moved by the
// store's growth, a widened structure, a file read, a snapshot restored, an assignment, read-only
// records) the query answers as a grid built at once from the same nodes: same status, same bits,
// at positions in and around the nodes' cells.
TEST(GridElevation, QueriesFollowEveryKindOfStoreChange)
{
    const Nodes base = nodesOf(0, 0, 40, 40, 10.0);
    const Nodes other = nodesOf(-20, 10, 50, 45, -7.0);
    // One 2 x 2 patch of nodes in each of 33 x 32 blocks: more blocks than the store's first
    // reservation holds, so that its records move. Added from the farthest on, the first one
    // widens the table to its end, and the records move while the table stays.
    Nodes scattered;
    for (std::int32_t bi = 1; bi <= 33; ++bi)
        for (std::int32_t bj = 1; bj <= 32; ++bj)
            scattered = merged(scattered, nodesOf(64 * bi + 5, 64 * bj + 7, 64 * bi + 6, 64 * bj + 8, 3.0));
    struct Case {
        const char* name;
        std::function<void(VelkSurfaceGrid&)> change;
        Nodes after;
    };
    VelkScopedTempDir dir;
    const Case cases[] = {
        {"blocks in front", [&](VelkSurfaceGrid& g) { addNodes(g, nodesOf(-90, -90, -1, 40, 5.0)); },
         merged(base, nodesOf(-90, -90, -1, 40, 5.0))},
        {"records moved",
         [&](VelkSurfaceGrid& g) {
             for (auto it = scattered.rbegin(); it != scattered.rend(); ++it)
                 ASSERT_EQ(g.addPoint(it->first.first, it->first.second, it->second), VelkSurfaceGridStatus::kOk);
         },
         merged(base, scattered)},
        {"structure widened",
         [&](VelkSurfaceGrid& g) {
             g.setGridStructure(0, 0, 1, 1, 0, KoGePoint3d(-200, -150, 0), KoGePoint3d(300, 250, 0));
             addNodes(g, nodesOf(100, 100, 130, 130, 2.0));
         },
         merged(base, nodesOf(100, 100, 130, 130, 2.0))},
        {"file read",
         [&](VelkSurfaceGrid& g) {
             VelkSurfaceGrid written;
             addNodes(written, other);
             const VelkSurfaceFilename name = surfaceFilename(dir.path() / "other.grs");
             ASSERT_EQ(written.writeGRSFile(name, 701), name);
             ASSERT_TRUE(g.readGRSFile(name, 701));
         },
         other},
        {"snapshot restored",
         [&](VelkSurfaceGrid& g) {
             ASSERT_EQ(g.createSnapshot(), VelkSurfaceStatus::kOk);
             addNodes(g, nodesOf(-70, 0, -1, 40, 4.0));
             ASSERT_EQ(g.restoreSnapshot(), VelkSurfaceStatus::kOk);
         },
         base},
        {"assigned",
         [&](VelkSurfaceGrid& g) {
             VelkSurfaceGrid source;
             addNodes(source, other);
             g = source;
             addNodes(source, nodesOf(60, 0, 90, 30, 1.0)); // the copy's store is its own
         },
         other},
        {"read-only records", [&](VelkSurfaceGrid& g) { ASSERT_TRUE(g.enableWrite(false)); }, base},
    };
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> around(-0.5, 1.5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VelkSurfaceGrid grid, expected;
        addNodes(grid, base);
        c.change(grid);
        addNodes(expected, c.after);
        std::vector<std::pair<std::int32_t, std::int32_t>> nodes;
        for (const auto& entry : c.after) nodes.push_back(entry.first);
        std::uniform_int_distribution<std::size_t> pick(0, nodes.size() - 1);
        for (int k = 0; k < 4000; ++k) {
            const auto [i, j] = nodes[pick(rng)];
            const double x = i + around(rng), y = j + around(rng);
            double got = -1e300, want = -1e300;
            ASSERT_EQ(grid.findElevationAtXY(x, y, got), expected.findElevationAtXY(x, y, want)) << x << ", " << y;
            ASSERT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(want)) << x << ", " << y;
        }
    }
}

// The short path finds its cell from an offset lattice position that rounds up within 2^-21 below
// a line: positions there, at the top and right of their cells, on nodes of both signs, must
// still give the bits of their own cell.
TEST(GridElevation, PositionsJustBelowALineGiveTheBitsOfTheirCell)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const auto grid =
        velktest::makeFilledGrid({}, -100, -100, 200, 200, [&](int, int) { return 200 * unit(rng) - 100; });
    const double tolerance = VelkSurfaceTolerances::m_pointLiesOnTriangleEdge;
    for (const double line : {-97.0, -64.0, -30.0, -1.0, 1.0, 5.0, 30.0, 97.0}) {
        // Lattice positions (x + tolerance) from just below the line down past the rounding band.
        double below = std::nextafter(line, -HUGE_VAL);
        for (int k = 0; k < 40; ++k, below -= 0x1p-24) {
            const double x = below - tolerance;
            expectBitsOfTheBranchingForm(*grid, x, 0.37);
            expectBitsOfTheBranchingForm(*grid, -12.61, x);
            expectBitsOfTheBranchingForm(*grid, x, x);
        }
    }
}

// The grid keeps the edge tolerance scaled to its lattice; a tolerance a host writes afterwards
// must still decide the lines and the shifted positions, as in a grid set up after the change.
TEST(GridElevation, AToleranceWrittenAfterTheLatticeIsSetDecidesTheNextQueries)
{
    struct Restore {
        double saved = VelkSurfaceTolerances::m_pointLiesOnTriangleEdge;
        ~Restore() { VelkSurfaceTolerances::m_pointLiesOnTriangleEdge = saved; }
    } restore;
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const VelkSurfaceGridGeometry geometry{3.0, -2.0, 0.5, 2.0, 0.4};
    const auto elevations = [](int i, int j) { return 10 * std::sin(0.4 * i) + 0.3 * i * j - j; };
    const auto before = velktest::makeFilledGrid(geometry, -10, -10, 80, 80, elevations);
    for (const double tolerance : {0.02, 0.0, 1e-3}) {
        SCOPED_TRACE(tolerance);
        VelkSurfaceTolerances::m_pointLiesOnTriangleEdge = tolerance;
        const auto after = velktest::makeFilledGrid(geometry, -10, -10, 80, 80, elevations);
        for (int k = 0; k < 4000; ++k) {
            // Lattice positions, every other one within a few tolerances of a grid line.
            double fi = -10 + 80 * unit(rng), fj = -10 + 80 * unit(rng);
            if (k % 2) fj = std::round(fj) + (unit(rng) - 0.5) * 0.1;
            const double c = std::cos(geometry.orientation), s = std::sin(geometry.orientation);
            const double x = geometry.originX + fi * geometry.xSpacing * c - fj * geometry.ySpacing * s;
            const double y = geometry.originY + fi * geometry.xSpacing * s + fj * geometry.ySpacing * c;
            double got = -1e300, want = -1e300;
            ASSERT_EQ(before->findElevationAtXY(x, y, got), after->findElevationAtXY(x, y, want)) << fi << ", " << fj;
            ASSERT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(want)) << fi << ", " << fj;
        }
    }
}

} // namespace
