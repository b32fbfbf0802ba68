#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "grid/VelkSurfaceGridImp.h"
#include "platform/utility/VelkProgress.h"
#include "support/VelkGeometryOracles.h"
#include "support/VelkGridFixtures.h"

namespace {

using Ring = std::vector<KoGePoint3d>;
using Mask = std::vector<std::string>; // rows from the top, '#' a visible cell, '.' hidden, ' ' no cell

struct Border {
    Ring ring;
    bool outer;
};

// Cells (i, j) from the mask: row r from the top is j = j0 + rows - 1 - r. Nodes of all cells that
// are not ' ' get elevations; '.' cells are then hidden.
std::unique_ptr<VelkSurfaceGridImp> gridFromMask(const Mask& mask, const VelkSurfaceGridGeometry& geometry = {},
                                                 int j0 = 0)
{
    auto grid = std::make_unique<VelkSurfaceGridImp>(geometry);
    const int rows = static_cast<int>(mask.size());
    for (int r = 0; r < rows; ++r)
        for (int i = 0; i < static_cast<int>(mask[r].size()); ++i)
            if (mask[r][i] != ' ')
                for (int di = 0; di <= 1; ++di)
                    for (int dj = 0; dj <= 1; ++dj) {
                        const int j = j0 + rows - 1 - r + dj;
                        (void)grid->addPoint(i + di, j, 0.5 * (i + di) + j); // a shared node is kept once
                    }
    for (int r = 0; r < rows; ++r)
        for (int i = 0; i < static_cast<int>(mask[r].size()); ++i) {
            const int j = j0 + rows - 1 - r;
            VelkSurfaceGridCell cell;
            grid->cellAtIJ(cell, i, j);
            if (mask[r][i] != '#') cell.setVisibility(false);
        }
    return grid;
}

std::vector<Border> borders(VelkSurfaceGridImp& grid, int mask, bool useCache = false, bool* result = nullptr)
{
    std::vector<Border> out;
    const bool ok = grid.enumBorders(
        [](const KoArray<KoGePoint3d>& ring, void* data) {
            static_cast<std::vector<Border>*>(data)->push_back({Ring(ring.begin(), ring.end()), false});
            return true;
        },
        &out, static_cast<VelkSurface::VelkSurfaceBorderType>(mask), false, useCache);
    if (result) *result = ok;
    return out;
}

// Each ring as its node sequence, and the set of directed sides, on a unit lattice.
using Node = std::pair<long, long>;
std::vector<Node> nodesOf(const Ring& ring)
{
    std::vector<Node> nodes;
    for (const KoGePoint3d& p : ring) nodes.push_back({std::lround(p.x), std::lround(p.y)});
    return nodes;
}

// The border by brute force: every side between a visible cell and a cell that is not, directed so
// that the visible cell lies on its left (counter-clockwise around the visible cell).
std::multiset<std::pair<Node, Node>> expectedSides(const Mask& mask, int j0)
{
    const int rows = static_cast<int>(mask.size());
    const auto visible = [&](long i, long j) {
        const long r = j0 + rows - 1 - j;
        return r >= 0 && r < rows && i >= 0 && i < static_cast<long>(mask[r].size()) && mask[r][i] == '#';
    };
    std::multiset<std::pair<Node, Node>> sides;
    for (long j = j0; j < j0 + rows; ++j)
        for (long i = 0; i < 64; ++i) {
            if (!visible(i, j)) continue;
            const Node c[4] = {{i, j}, {i + 1, j}, {i + 1, j + 1}, {i, j + 1}};
            if (!visible(i, j - 1)) sides.insert({c[0], c[1]});
            if (!visible(i + 1, j)) sides.insert({c[1], c[2]});
            if (!visible(i, j + 1)) sides.insert({c[2], c[3]});
            if (!visible(i - 1, j)) sides.insert({c[3], c[0]});
        }
    return sides;
}

KoArray<KoGePoint3d> asArray(const Ring& ring)
{
    KoArray<KoGePoint3d> a;
    for (const KoGePoint3d& p : ring) a.append(p);
    return a;
}

// The kind of each ring by nesting parity, found by winding numbers: a point inside the ring beside
// its first side, and how many rings wind around it.
std::vector<bool> outerByNesting(const std::vector<Border>& found)
{
    std::vector<KoArray<KoGePoint3d>> rings;
    for (const Border& b : found) rings.push_back(asArray(b.ring));
    std::vector<bool> outer;
    for (std::size_t k = 0; k < rings.size(); ++k) {
        const KoGePoint3d& a = rings[k][0];
        const KoGePoint3d& b = rings[k][1];
        const double mx = 0.5 * (a.x + b.x), my = 0.5 * (a.y + b.y);
        const double nx = -(b.y - a.y) * 0.5, ny = (b.x - a.x) * 0.5;
        double px = mx + nx, py = my + ny;
        if (velktest::windingNumber(px, py, rings[k]) == 0) px = mx - nx, py = my - ny;
        int depth = 0;
        for (const auto& other : rings) depth += velktest::windingNumber(px, py, other) != 0;
        outer.push_back(depth % 2 == 1);
    }
    return outer;
}

void checkAgainstBruteForce(const Mask& mask, int j0 = 0)
{
    auto grid = gridFromMask(mask, {}, j0);
    const std::vector<Border> all = borders(*grid, 3);
    std::multiset<std::pair<Node, Node>> sides;
    for (const Border& border : all) {
        const std::vector<Node> nodes = nodesOf(border.ring);
        ASSERT_GE(nodes.size(), 5u);
        EXPECT_EQ(nodes.front(), nodes.back()) << "closed";
        EXPECT_EQ(std::set<Node>(nodes.begin(), nodes.end() - 1).size(), nodes.size() - 1) << "no repeated vertex";
        for (std::size_t k = 0; k + 1 < nodes.size(); ++k) sides.insert({nodes[k], nodes[k + 1]});
    }
    EXPECT_EQ(sides, expectedSides(mask, j0));

    // Kinds: the outer ones of mask 1 are the rings of odd nesting depth, counter-clockwise; the inner
    // ones of mask 2 those of even depth, clockwise. Signed areas add up to the visible area.
    const std::vector<bool> byNesting = outerByNesting(all);
    std::multiset<std::vector<Node>> expectedOuter, expectedInner;
    double area = 0;
    for (std::size_t k = 0; k < all.size(); ++k) {
        const double signedArea = velktest::shoelaceArea(all[k].ring);
        area += signedArea;
        EXPECT_EQ(signedArea > 0, byNesting[k]) << k;
        (byNesting[k] ? expectedOuter : expectedInner).insert(nodesOf(all[k].ring));
    }
    std::multiset<std::vector<Node>> outer, inner;
    for (const Border& b : borders(*grid, 1)) outer.insert(nodesOf(b.ring));
    for (const Border& b : borders(*grid, 2)) inner.insert(nodesOf(b.ring));
    EXPECT_EQ(outer, expectedOuter);
    EXPECT_EQ(inner, expectedInner);
    double visible = 0;
    for (const std::string& row : mask) visible += std::count(row.begin(), row.end(), '#');
    EXPECT_DOUBLE_EQ(area, visible);
}

TEST(GridBorders, OneCellIsOneCounterClockwiseRingFromCornerZero)
{
    auto grid = gridFromMask({"#"});
    const auto found = borders(*grid, 1);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(nodesOf(found[0].ring), (std::vector<Node>{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}));
}

TEST(GridBorders, StructuredMasksMatchBruteForce)
{
    const Mask masks[] = {
        {"#.", ".#"},                                  // two cells touching at a node
        {"###", "#.#", "###"},                         // a hole
        {"#####", "#...#", "#.#.#", "#...#", "#####"}, // an island in a hole
        {"#.#.#", ".#.#.", "#.#.#", ".#.#."},          // checkerboard: pinches everywhere
        {"####", "#.##", "##.#", "####"},              // a hole pinched into two
        {"#######", "#.....#", "#.###.#", "#.#.#.#", "#.###.#", "#.....#", "#######"}, // hole, island, hole
        {"##  ##", "##  ##", "  ##  ", "  ##  "},                                      // no cells between the pieces
    };
    for (const Mask& mask : masks) {
        SCOPED_TRACE(testing::PrintToString(mask));
        checkAgainstBruteForce(mask);
    }
}

TEST(GridBorders, ABorderThatTouchesItselfAtItsStart)
{
    // A C-shaped hole whose ends meet at node (4, 64). Cells below j = 64 lie in an earlier block
    // row, so the hole is traced from the right side of cell (3, 63), which ends at that node.
    const Mask mask = {
        "#########", // j = 68
        "#########", //
        "#########", //
        "###...###", // j = 65
        "###.#.###", // j = 64: (3, 64) and (5, 64) hidden
        "####..###", // j = 63: (4, 63) and (5, 63) hidden
        "#########", //
        "#########", //
        "#########", // j = 60
    };
    checkAgainstBruteForce(mask, 60);
}

TEST(GridBorders, RandomMasksMatchBruteForce)
{
    std::mt19937 rng(5);
    for (int trial = 0; trial < 60; ++trial) {
        std::uniform_int_distribution<int> size(1, 12);
        const int rows = size(rng), cols = size(rng);
        std::bernoulli_distribution visible(trial % 3 == 0 ? 0.5 : 0.75);
        std::bernoulli_distribution missing(0.05);
        Mask mask(rows, std::string(cols, '#'));
        for (auto& row : mask)
            for (char& c : row) c = missing(rng) ? ' ' : visible(rng) ? '#' : '.';
        SCOPED_TRACE(testing::PrintToString(mask));
        checkAgainstBruteForce(mask);
    }
}

TEST(GridBorders, TurnedLatticesKeepTheTurningSenseAndTheArea)
{
    const Mask mask = {"#####", "#...#", "#.#.#", "#...#", "#####"};
    auto plain = gridFromMask(mask);
    auto turned = gridFromMask(mask, {300, -40, 2.5, 0.5, 2.2});
    const auto reference = borders(*plain, 3);
    const auto found = borders(*turned, 3);
    ASSERT_EQ(found.size(), reference.size());
    double area = 0;
    for (std::size_t k = 0; k < found.size(); ++k) {
        area += velktest::shoelaceArea(found[k].ring);
        EXPECT_EQ(velktest::shoelaceArea(found[k].ring) > 0, velktest::shoelaceArea(reference[k].ring) > 0);
    }
    EXPECT_NEAR(area, 17 * 2.5 * 0.5, 1e-9);
    EXPECT_EQ(borders(*turned, 1).size(), 2u);
    EXPECT_EQ(borders(*turned, 2).size(), 1u);
}

TEST(GridBorders, CachedCallsInAnyOrderAgreeWithUncachedOnes)
{
    const Mask mask = {"#######", "#.....#", "#.###.#", "#.#.#.#", "#.###.#", "#.....#", "#######"};
    auto grid = gridFromMask(mask);
    std::map<int, std::multiset<std::vector<Node>>> uncached;
    for (const int m : {1, 2, 3})
        for (const Border& b : borders(*grid, m)) uncached[m].insert(nodesOf(b.ring));
    for (const std::vector<int>& order : {std::vector{2, 1, 3, 1, 2}, std::vector{1, 1, 2, 3}, std::vector{3, 2, 1}}) {
        grid->clearOuterBorderCache();
        grid->clearInnerBorderCache();
        for (const int m : order) {
            std::multiset<std::vector<Node>> cached;
            for (const Border& b : borders(*grid, m, true)) cached.insert(nodesOf(b.ring));
            EXPECT_EQ(cached, uncached[m]) << "mask " << m << " in " << testing::PrintToString(order);
        }
    }
    // A served cache is what answers: hiding a cell changes nothing until the cache is dropped.
    borders(*grid, 3, true);
    velktest::setCellVisible(*grid, 0, 0, false);
    std::multiset<std::vector<Node>> served;
    for (const Border& b : borders(*grid, 3, true)) served.insert(nodesOf(b.ring));
    EXPECT_EQ(served, uncached[3]);
    EXPECT_NE(borders(*grid, 3).size(), 0u);
}

TEST(GridBorders, AStoppedReportIsFalseAndFillsNoCache)
{
    auto grid = gridFromMask({"###", "#.#", "###"});
    EXPECT_FALSE(grid->enumBorders([](const KoArray<KoGePoint3d>&, void*) { return false; }, nullptr,
                                   VelkSurface::VelkSurfaceBorderType(3), false, true));
    EXPECT_FALSE(grid->isOuterBorderCacheValid());
    EXPECT_FALSE(grid->isInnerBorderCacheValid());
    // The marks of the trace are gone.
    bool clean = true;
    grid->store().forEachNode([&](std::int32_t, std::int32_t, VelkSurfaceGridPointRecord& r) {
        clean = clean && (r.flags & VelkSurfaceGridPointRecord::kSideCheckedMask) == 0;
        return true;
    });
    EXPECT_TRUE(clean);
}

class TaskListener : public VelkProgress::Listener {
public:
    void taskStarted(const wchar_t*, std::uint32_t total) override { totals.push_back(total); }
    std::vector<std::uint32_t> totals;
};

TEST(GridBorders, ProgressFromAThousandCells)
{
    TaskListener listener;
    VelkProgress::setListener(&listener);
    for (const int cells : {999, 1000}) {
        auto grid = velktest::makeFilledGrid({}, 0, 0, cells, 1, [](int, int) { return 0.0; });
        grid->enumBorders([](const KoArray<KoGePoint3d>&, void*) { return true; }, nullptr, VelkSurface::kOuterBorder,
                          true, false);
    }
    VelkProgress::setListener(nullptr);
    EXPECT_EQ(listener.totals, std::vector<std::uint32_t>{1000});
}

} // namespace
