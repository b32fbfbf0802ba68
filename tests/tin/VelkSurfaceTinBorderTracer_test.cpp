/*
 * Checks the border tracer, which finds the loops around the holes in a set of triangles, against
 * answers worked out on a small square lattice. The lattice tests mark the kept triangles, let
 * buildLatticeSet make the TIN, and trace from set.leftmost. holeTriangles finds the holes by a
 * flood fill on the lattice alone, and expectLoopsMatchHoles compares edges and areas with it. A
 * set that is not connected across edges has to fail, and its loops are not compared with the
 * holes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "platform/math/VelkGeUtils.h"
#include "tin/VelkSurfaceTinBorderTracer.h"
#include "tin/VelkSurfaceTinImp.h"
#include "support/VelkTinLatticeSet.h"

namespace {

// Removed triangles that the outside does not reach across edges of removed triangles: the holes.
std::vector<bool> holeTriangles(const LatticeSet& set)
{
    const int total = 2 * set.n * set.n;
    std::vector<bool> outside(static_cast<std::size_t>(total), false);
    std::vector<int> stack;
    // Seeds are the removed triangles with a side on the lattice border; the outside test keeps
    // one with two such sides from being pushed twice.
    for (int k = 0; k < total; ++k) {
        if (set.kept[static_cast<std::size_t>(k)]) continue;
        for (const int nb : latticeNeighbours(set.n, k))
            if (nb < 0 && !outside[static_cast<std::size_t>(k)]) outside[static_cast<std::size_t>(k)] = true, stack.push_back(k);
    }
    // The fill passes through shared edges only, so a removed triangle that meets the outside at
    // just a vertex stays a hole. Marking on push puts each triangle on the stack at most once.
    while (!stack.empty()) {
        const int k = stack.back();
        stack.pop_back();
        for (const int nb : latticeNeighbours(set.n, k))
            if (nb >= 0 && !set.kept[static_cast<std::size_t>(nb)] && !outside[static_cast<std::size_t>(nb)])
                outside[static_cast<std::size_t>(nb)] = true, stack.push_back(nb);
    }
    std::vector<bool> hole(static_cast<std::size_t>(total), false);
    for (int k = 0; k < total; ++k)
        hole[static_cast<std::size_t>(k)] = !set.kept[static_cast<std::size_t>(k)] && !outside[static_cast<std::size_t>(k)];
    return hole;
}

// Checks the loops against the lattice: each edge of a kept triangle facing a hole triangle lies in
// exactly one loop (seen from the kept side), no other edge does, and the areas add up.
void expectLoopsMatchHoles(const LatticeSet& set, const std::vector<std::deque<VelkTinEdgeRecord>>& loops)
{
    const std::vector<bool> hole = holeTriangles(set);
    // The pairs are directed, in the corner order of the kept triangle, so a loop with its edges
    // reversed fails; a multiset also shows an edge reported twice.
    std::multiset<std::pair<std::uint32_t, std::uint32_t>> expected;
    double holeArea = 0.0;
    for (int k = 0; k < 2 * set.n * set.n; ++k) {
        // Half a unit cell: the four triangles of the two-cell case give 2.0, with six edges
        // around them.
        if (hole[static_cast<std::size_t>(k)]) holeArea += 0.5;
        if (!set.kept[static_cast<std::size_t>(k)]) continue;
        const std::vector<std::uint32_t> c = latticeCorners(set.n, k);
        const std::vector<int> nbs = latticeNeighbours(set.n, k);
        for (int e = 0; e < 3; ++e)
            if (nbs[static_cast<std::size_t>(e)] >= 0 && hole[static_cast<std::size_t>(nbs[static_cast<std::size_t>(e)])])
                expected.insert({c[static_cast<std::size_t>(e)], c[static_cast<std::size_t>((e + 1) % 3)]});
    }
    std::multiset<std::pair<std::uint32_t, std::uint32_t>> found;
    double loopArea = 0.0;
    for (const std::deque<VelkTinEdgeRecord>& loop : loops) {
        KoArray<KoGePoint3d> ring;
        for (std::size_t k = 0; k < loop.size(); ++k) {
            found.insert({loop[k].start, loop[k].end});
            // Chained backwards: each record ends where the one before it starts.
            if (k > 0) {
                EXPECT_EQ(loop[k].end, loop[k - 1].start);
            }
            ring.append(set.tin->getPoint3d(loop[k].start));
        }
        EXPECT_EQ(loop.front().end, loop.back().start);
        // The sign depends on the direction of the ring, which follows the backward chaining, so
        // only the size is summed.
        loopArea += std::fabs(VelkGeUtils::polygonArea(ring, true));
    }
    EXPECT_EQ(found, expected);
    EXPECT_NEAR(loopArea, holeArea, 1e-9);
}

// One hand-made set and its expected answer. When traces is false the test moves on before it
// looks at loops, so that count is not used. Two holes that touch at a vertex have to give two
// loops, not one that passes the vertex twice.
struct TracerCase {
    const char* name;
    std::vector<int> removed; // lattice triangles left out of a 4 x 4 lattice
    bool traces;
    std::size_t loops;
};

// 4 x 4 lattice, cells numbered row by row from the lower left:
//   row 3: 12 13 14 15
//   row 2:  8  9 10 11
//   row 1:  4  5  6  7
//   row 0:  0  1  2  3     (cell c holds triangles 2c below and 2c + 1 above its diagonal)
const TracerCase kCases[] = {
    {"no hole", {}, true, 0},
    {"one inner hole of two cells", {10, 11, 12, 13}, true, 1},
    {"hole pinched to the outer border at a vertex", {8}, true, 1},
    {"two holes touching at a vertex", {10, 11, 21, 20}, true, 2},
    {"two blocks joined only at a vertex", {4, 5, 6, 7, 12, 13, 14, 15, 16, 17, 18, 19, 24, 25, 26, 27}, false, 0},
};

TEST(TinBorderTracer, FindsTheHolesOfLatticeSets)
{
    for (const TracerCase& c : kCases) {
        SCOPED_TRACE(c.name);
        LatticeSet set{4, std::vector<bool>(32, true), nullptr};
        for (const int k : c.removed) set.kept[static_cast<std::size_t>(k)] = false;
        buildLatticeSet(set);
        VelkSurfaceTinBorderTracer tracer(set.tin.get(), set.count);
        std::vector<std::deque<VelkTinEdgeRecord>> loops;
        ASSERT_EQ(tracer.traceBorderLoops(loops, set.leftmost), c.traces);
        if (!c.traces) {
            EXPECT_TRUE(loops.empty());
            continue;
        }
        EXPECT_EQ(loops.size(), c.loops);
        expectLoopsMatchHoles(set, loops);
    }
}

TEST(TinBorderTracer, MatchesTheLatticeOracleOnRandomSets)
{
    // The seed is fixed so that a failing round comes back when run again, at least with the same
    // standard library, since the distribution's method is left to the library.
    std::mt19937 rng(20261227);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        const int n = 6;
        LatticeSet set{n, std::vector<bool>(2 * n * n, true), nullptr};
        std::bernoulli_distribution drop(round % 2 ? 0.15 : 0.3);
        for (int k = 0; k < 2 * n * n; ++k) set.kept[static_cast<std::size_t>(k)] = !drop(rng);
        buildLatticeSet(set);
        if (set.count == 0) continue;
        VelkSurfaceTinBorderTracer tracer(set.tin.get(), set.count);
        std::vector<std::deque<VelkTinEdgeRecord>> loops;
        const bool connected = isEdgeConnected(set);
        const bool traced = tracer.traceBorderLoops(loops, set.leftmost);
        if (!connected) {
            EXPECT_FALSE(traced);
            continue;
        }
        ASSERT_TRUE(traced);
        expectLoopsMatchHoles(set, loops);
    }
}

TEST(TinBorderTracer, DisjointGroupsAndBadStartsFail)
{
    LatticeSet set{4, std::vector<bool>(32, false), nullptr};
    // Cells 0 and 1 at the lower left and cells 14 and 15 at the upper right, which share no
    // vertex.
    for (const int k : {0, 1, 2, 3, 28, 29, 30, 31}) set.kept[static_cast<std::size_t>(k)] = true;
    buildLatticeSet(set);
    // One loop is put in beforehand, so the empty result below shows that a failing trace clears
    // the vector.
    std::vector<std::deque<VelkTinEdgeRecord>> loops(1);
    VelkSurfaceTinBorderTracer tracer(set.tin.get(), set.count);
    EXPECT_FALSE(tracer.traceBorderLoops(loops, set.leftmost));
    EXPECT_TRUE(loops.empty());
    // A lattice point no kept triangle uses has no owner.
    EXPECT_FALSE(tracer.traceBorderLoops(loops, latticePoint(4, 2, 2)));
    VelkSurfaceTinBorderTracer none(nullptr, 0);
    EXPECT_FALSE(none.traceBorderLoops(loops, 0));
}

TEST(TinBorderTracer, CountsBits)
{
    VelkBitArray bits(100);
    // 31 and 32 lie on either side of a word boundary if words have 32 bits, and 99 is the last
    // bit of 100.
    for (const int k : {0, 5, 31, 32, 63, 99}) bits.set(static_cast<std::uint64_t>(k), true);
    EXPECT_EQ(VelkSurfaceTinBorderTracer::countBits(bits), 6u);
}

} // namespace
