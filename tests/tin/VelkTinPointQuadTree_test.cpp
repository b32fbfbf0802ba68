/*
 * Fills point quadtrees with known positions and checks what they hold, how they are parted and
 * what they find. The points live in the tin and the tree takes their indices, so each test sets
 * coordinates before it inserts. One test piles 100000 points on a single position and asks for
 * extremes around a deleted point. The other sends three position sets through the same checks:
 * collected indices against inserted ones, a recursive look at the centre lines, extremes against
 * a linear scan, and look-ups of sampled positions.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include "VelkSurfaceTolerances.h"
#include "tin/VelkSurfaceTinImp.h"
#include "tin/VelkTinPointQuadTree.h"

namespace {

using Position = std::array<double, 2>;

TEST(PointQuadTree, CoincidentPointsStayInOneLeafAndExtremesSkipDeletedPoints)
{
    VelkSurfaceTinImp tin(true);
    const std::uint32_t first = tin.addPoint(VelkSurfacePoint::kAddedPoint, 100003);
    // (5, 5) is the centre of the 10 by 10 box, and no split can tell these points apart, so a
    // leaf that split on its count alone would go on splitting.
    for (std::uint32_t k = 0; k < 100000; ++k) tin.setCoordinates(first + k, 5, 5, 1);
    tin.setCoordinates(first + 100000, 1, 9, 1);
    tin.setCoordinates(first + 100001, 1, 2, 1);
    tin.setCoordinates(first + 100002, 9, 1, 1);
    VelkBlockPool* pool = nullptr;
    VelkTinPointQuadTree* root = VelkTinPointQuadTree::create(&tin, 0, 0, 10, 10, &pool, true);
    ASSERT_NE(root, nullptr);
    for (std::uint32_t k = 0; k < 100003; ++k) VelkTinPointQuadTree::insertPoint(root, first + k, false);
    // A leaf of one position grows instead of splitting once per extra point.
    EXPECT_EQ(VelkTinPointQuadTree::findExtremePoint(root, 2), first + 100001);
    EXPECT_EQ(VelkTinPointQuadTree::findPointAtXY(root, 9.00005, 1), first + 100002);
    // Two points share the smallest x of 1, and direction 2 settles the tie by the smaller y, 2
    // before 9. The flag is set after the insertions, so the search has to heed it; the answer
    // then moves to (1, 9).
    tin.setPointDeletedFlag(first + 100001, true);
    EXPECT_EQ(VelkTinPointQuadTree::findExtremePoint(root, 2), first + 100000);
    VelkTinPointQuadTree::destroy(root, pool);
}

std::vector<Position> uniformPositions()
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(0.0, 1000.0);
    std::vector<Position> out(30000);
    for (Position& p : out) p = {u(rng), u(rng)};
    return out;
}

// Many leaves' worth at one position and in a square of a millimetre, among scattered points:
// growing slices and splits many levels deep.
std::vector<Position> clusteredPositions()
{
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> u(0.0, 1000.0), mm(0.0, 0.001);
    std::vector<Position> out;
    for (int k = 0; k < 5000; ++k) {
        out.push_back({u(rng), u(rng)});
        out.push_back({250.0, 750.0});
        out.push_back({600.0 + mm(rng), 100.0 + mm(rng)});
    }
    return out;
}

// An integer lattice over the tree's box, whose centre lines run through lattice rows and columns.
std::vector<Position> latticePositions()
{
    std::vector<Position> out;
    // The multiples of 6.25 up to 1000 are exact doubles, so 80 * 6.25 is exactly 500, the middle
    // of the 0 to 1000 box, and the points there test how a tie is placed.
    for (int i = 0; i <= 160; ++i)
        for (int j = 0; j <= 160; ++j) out.push_back({6.25 * i, 6.25 * j});
    return out;
}

// Every point below node, representatives included.
void collectPoints(const VelkTinPointQuadTree* node, std::vector<std::uint32_t>& out)
{
    // An inner node can hold a representative too, so it is taken before the leaf test. In a leaf
    // it comes on top of the count() points; were it among them, it would be collected twice.
    if (node->representative() != kNoIndex) out.push_back(node->representative());
    if (node->isLeaf()) {
        for (std::uint32_t k = 0; k < node->count(); ++k) out.push_back(node->pointAt(k));
        return;
    }
    for (int c = 0; c < 4; ++c) collectPoints(node->child(c), out);
}

// The centre lines part the children: the left ones (1, 2) lie strictly left of the right ones
// (0, 3), the lower ones (0, 1) strictly below the upper ones (2, 3).
std::string checkQuadrantsParted(const VelkTinPointQuadTree* node, VelkSurfaceTinImp& tin)
{
    if (node->isLeaf()) return {};
    std::array<std::vector<std::uint32_t>, 4> below;
    for (int c = 0; c < 4; ++c) collectPoints(node->child(c), below[c]);
    const auto extreme = [&](std::initializer_list<int> children, bool useY, bool largest) {
        // The start values also serve a side without points: its largest stays -1e300 or its
        // smallest 1e300, and the strict comparison below passes.
        double v = largest ? -1e300 : 1e300;
        for (const int c : children)
            for (const std::uint32_t p : below[c]) {
                const VelkSurfaceTinPoint& r = *tin.pointRecord(p);
                v = largest ? std::max(v, useY ? r.m_y : r.m_x) : std::min(v, useY ? r.m_y : r.m_x);
            }
        return v;
    };
    // Strict comparison forces all points on a centre line to one side: if points with x = 500
    // were spread over both, the largest left and the smallest right would be equal and fail. The
    // recursion repeats this inside each child.
    if (!(extreme({1, 2}, false, true) < extreme({0, 3}, false, false))) return "left and right overlap";
    if (!(extreme({0, 1}, true, true) < extreme({2, 3}, true, false))) return "lower and upper overlap";
    for (int c = 0; c < 4; ++c)
        if (const std::string err = checkQuadrantsParted(node->child(c), tin); !err.empty()) return err;
    return {};
}

struct TreeCase {
    const char* name;
    std::vector<Position> (*positions)();
};

TEST(PointQuadTree, HoldsEveryPointOnceOnItsSideAndFindsThemAgain)
{
    const TreeCase cases[] = {
        {"uniform", uniformPositions},
        {"clustered with coincident points", clusteredPositions},
        {"lattice on the centre lines", latticePositions},
    };
    for (const TreeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Position> positions = c.positions();
        const auto n = static_cast<std::uint32_t>(positions.size());
        VelkSurfaceTinImp tin(true);
        const std::uint32_t first = tin.addPoint(VelkSurfacePoint::kAddedPoint, n);
        for (std::uint32_t k = 0; k < n; ++k) tin.setCoordinates(first + k, positions[k][0], positions[k][1], 0);
        VelkBlockPool* pool = nullptr;
        VelkTinPointQuadTree* root = VelkTinPointQuadTree::create(&tin, 0, 0, 1000, 1000, &pool, true);
        ASSERT_NE(root, nullptr);
        for (std::uint32_t k = 0; k < n; ++k) VelkTinPointQuadTree::insertPoint(root, first + k, false);

        std::vector<std::uint32_t> held;
        collectPoints(root, held);
        std::sort(held.begin(), held.end());
        std::vector<std::uint32_t> inserted(n);
        for (std::uint32_t k = 0; k < n; ++k) inserted[k] = first + k;
        EXPECT_EQ(held, inserted);
        EXPECT_EQ(checkQuadrantsParted(root, tin), "");

        // Extremes against a scan of every point, compared by position (coincident points tie).
        const auto key = [](const Position& p, int direction) {
            // Arrays compare item by item, so the second item breaks ties. For direction 1, (2, 9)
            // and (7, 9) give {9, -2} and {9, -7}; the first is larger, so the smaller x wins.
            switch (direction) {
            case 0:
                return Position{p[0], p[1]};
            case 1:
                return Position{p[1], -p[0]};
            case 2:
                return Position{-p[0], -p[1]};
            default:
                return Position{-p[1], p[0]};
            }
        };
        for (int direction = 0; direction < 4; ++direction) {
            const auto best = *std::max_element(positions.begin(), positions.end(), [&](auto& a, auto& b) {
                return key(a, direction) < key(b, direction);
            });
            const KoGePoint3d found = tin.getPoint3d(VelkTinPointQuadTree::findExtremePoint(root, direction));
            EXPECT_EQ((Position{found.x, found.y}), best) << "direction " << direction;
        }
        const double tol = VelkSurfaceTolerances::getPointLiesOnPoint();
        for (std::uint32_t k = 0; k < n; k += 97) {
            const std::uint32_t found = VelkTinPointQuadTree::findPointAtXY(root, positions[k][0], positions[k][1]);
            ASSERT_NE(found, kNoIndex) << k;
            // Coincident or very close points may answer for each other, so the position is
            // compared and not the index.
            EXPECT_TRUE(tin.pointRecord(found)->samePoint(positions[k][0], positions[k][1], tol)) << k;
        }
        VelkTinPointQuadTree::destroy(root, pool);
    }
}

} // namespace
