/*
 * Checks a table that finds, for a directed edge from one point to another, the triangle and edge
 * number that own it. Triangles built apart are joined through it: linkOrInsert links a half-edge
 * to its waiting reverse or stores it for later, so what remains at the end is the open border.
 * The tests use small TINs whose indices can be worked out by hand, and each test runs once for
 * each table layout.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>
#include <vector>

#include "support/VelkTinFixtures.h"
#include "tin/VelkSurfaceTinImp.h"
#include "tin/VelkTinEdgeTable.h"

namespace {

using HalfEdge = std::pair<std::uint32_t, std::uint32_t>;

// A 3 x 3 grid of points, each cell cut by its rising diagonal, built as two groups of four
// triangles without any neighbour links: the left column of cells, then the right one.
//   6 - 7 - 8
//   | / | / |
//   3 - 4 - 5
//   | / | / |
//   0 - 1 - 2
struct TwoFans {
    VelkSurfaceTinImp tin;
    std::vector<std::uint32_t> left, right;
};

// The argument a is the cell's lower left point; with three points to a row, a + 1 lies to its
// right, a + 3 above it and a + 4 diagonally across. Cell 0 gives the triangles 0, 1, 4 and 0, 4,
// 3. Both run counterclockwise, so the diagonal is 4 -> 0 in one and 0 -> 4 in the other.
void addCell(VelkSurfaceTinImp& tin, std::uint32_t a, std::vector<std::uint32_t>& group)
{
    const std::uint32_t t = tin.addTriangle(2);
    tin.setPoints(t, a, a + 1, a + 4);
    tin.setPoints(t + 1, a, a + 4, a + 3);
    group.push_back(t);
    group.push_back(t + 1);
}

void makeTwoFans(TwoFans& f)
{
    // Adds all nine points at once. The cells name points 0 to 8 directly, which holds because the
    // TIN is empty before this call.
    const std::uint32_t first = f.tin.addPoint(VelkSurfacePoint::kAddedPoint, 9);
    // Row by row: point 5 gets x = 5 % 3 = 2 and y = 5 / 3 = 1.
    for (std::uint32_t k = 0; k < 9; ++k) f.tin.setCoordinates(first + k, k % 3, k / 3, 0);
    for (const std::uint32_t a : {0u, 3u}) addCell(f.tin, a, f.left);
    for (const std::uint32_t a : {1u, 4u}) addCell(f.tin, a, f.right);
}

// Every half-edge of the triangles with the triangle that owns it.
std::map<HalfEdge, std::uint32_t> halfEdges(VelkSurfaceTinImp& tin)
{
    std::map<HalfEdge, std::uint32_t> all;
    for (std::uint32_t tri = 0; tri < tin.records().triangleCount(); ++tri)
        for (std::uint32_t e = 0; e < 3; ++e) {
            std::uint32_t p, q;
            tin.endPointsOfEdge(tri, e, p, q);
            // Assignment would keep only the last owner of a repeated half-edge. In this grid the
            // triangles all turn the same way, so no directed edge occurs twice.
            all[{p, q}] = tri;
        }
    return all;
}

// Both layouts answer alike; only the order of a walk over the entries differs.
class VelkTinEdgeTableLayouts : public ::testing::TestWithParam<VelkTinEdgeTable::Layout> {};

INSTANTIATE_TEST_SUITE_P(Layouts, VelkTinEdgeTableLayouts,
                         ::testing::Values(VelkTinEdgeTable::Layout::kStandard, VelkTinEdgeTable::Layout::kByStartPoint));

TEST_P(VelkTinEdgeTableLayouts, LinksGroupsMadeApartBothWaysAndKeepsTheirOpenBorder)
{
    TwoFans f;
    makeTwoFans(f);
    VelkTinEdgeTable table(&f.tin, GetParam());
    int linked = 0;
    // The left group goes in first, so its half-edges 1 -> 4 and 4 -> 7 wait in the table until
    // the right group brings 4 -> 1 and 7 -> 4.
    for (const auto* group : {&f.left, &f.right})
        for (const std::uint32_t tri : *group)
            for (std::uint32_t e = 0; e < 3; ++e) linked += table.linkOrInsert(tri, e) ? 1 : 0;

    // Brute force: a half-edge whose reverse exists is an inner edge, any other one is border.
    const auto all = halfEdges(f.tin);
    std::set<HalfEdge> border;
    int inner = 0;
    for (const auto& [edge, tri] : all) {
        const auto twin = all.find({edge.second, edge.first});
        if (twin == all.end()) {
            border.insert(edge);
            continue;
        }
        ++inner;
        const VelkSurfaceTinTriangle t = *f.tin.triangleRecord(tri);
        // Edge k starts at corner k, so the corner of the start point is also the edge's place
        // among the neighbours.
        const std::uint32_t corner = t.findPointIndexFromPoint(edge.first);
        EXPECT_EQ(t.m_neighbors[corner], twin->second) << edge.first << " -> " << edge.second;
    }
    // Each link joins two half-edges. Eight triangles have 24 of them, of which 8 are border and
    // 16 inner, so 8 links are expected.
    EXPECT_EQ(linked * 2, inner);
    EXPECT_EQ(border.size(), 8u);

    std::set<HalfEdge> left;
    VelkTinEdgeTable::Iterator it(table);
    std::uint32_t p, q;
    while (it.next(&p, &q)) left.insert({p, q});
    EXPECT_EQ(left, border);
    EXPECT_EQ(table.size(), border.size());
    for (const HalfEdge& edge : border) {
        // Starting from values that name no triangle and no edge shows that find fills in both.
        std::uint32_t tri = kNoIndex, e = 3;
        ASSERT_TRUE(table.find(edge.first, edge.second, &tri, &e));
        EXPECT_EQ(tri, all.at(edge));
        EXPECT_EQ(f.tin.triangleRecord(tri)->m_neighbors[e], kNoIndex);
    }
}

TEST_P(VelkTinEdgeTableLayouts, EndPointsAgreeingInTheLow16BitsShareAKeyButNotAnEntry)
{
    VelkSurfaceTinImp tin;
    tin.addPoint(VelkSurfacePoint::kAddedPoint, 65540);
    // This is point 65538, whose low 16 bits are 2, the same as q. The 65540 points added above
    // make it a valid index.
    const std::uint32_t p = 1, q = 2, far = q + 65536;
    const std::uint32_t t1 = tin.addTriangle(2), t2 = t1 + 1;
    tin.setPoints(t1, p, q, 3);
    tin.setPoints(t2, p, far, 4);
    VelkTinEdgeTable table(&tin, GetParam());
    ASSERT_TRUE(table.insert(t1, 0));
    ASSERT_TRUE(table.insert(t2, 0));

    std::uint32_t tri = kNoIndex, edge = 3;
    ASSERT_TRUE(table.find(p, far, &tri, &edge));
    EXPECT_EQ(tri, t2);
    EXPECT_EQ(edge, 0u);
    // Unlike find, take removes the entry. It must remove just this one and leave the other entry
    // of the same key in place.
    ASSERT_TRUE(table.take(p, q, &tri, &edge));
    EXPECT_EQ(tri, t1);
    EXPECT_FALSE(table.find(p, q, nullptr, nullptr));
    EXPECT_TRUE(table.find(p, far, nullptr, nullptr));

    // Changes the stored triangle and edge without moving the entry. The table gives back 7
    // although the TIN has only two triangles.
    table.update(p, far, 7, 2);
    ASSERT_TRUE(table.find(p, far, &tri, &edge));
    EXPECT_EQ(tri, 7u);
    EXPECT_EQ(edge, 2u);

    // An absent half-edge: the reversed one, and the taken one.
    for (const HalfEdge& absent : {HalfEdge{far, p}, HalfEdge{p, q}}) {
        // Zero could be a real answer, so a failed take has to overwrite both with the values for
        // nothing found.
        tri = 0, edge = 0;
        EXPECT_FALSE(table.take(absent.first, absent.second, &tri, &edge));
        EXPECT_EQ(tri, kNoIndex);
        EXPECT_EQ(edge, 3u);
    }
    EXPECT_EQ(table.size(), 1u);
}

TEST_P(VelkTinEdgeTableLayouts, RelocateFindsSurvivingEdgesAfterASwapAndListsTheLostOne)
{
    auto tin = makeRangeSquareTin();
    std::uint32_t r[4];
    tin->getRangePoints(&r[0], &r[1], &r[2], &r[3]);
    VelkTinEdgeTable table(tin.get(), GetParam());
    for (std::uint32_t e = 0; e < 3; ++e) table.insert(0, e); // LL->LR, LR->UR, UR->LL
    tin->swapSharedEdge(0, 1);                                // the diagonal becomes LR-UL

    std::vector<std::uint32_t> unresolved;
    table.relocate(unresolved);
    // Lost edges are listed flat, start point and then end point. Here that is the old diagonal
    // UR->LL, which no triangle has after the swap.
    EXPECT_EQ(unresolved, (std::vector<std::uint32_t>{r[2], r[0]}));
    for (const HalfEdge& kept : {HalfEdge{r[0], r[1]}, HalfEdge{r[1], r[2]}}) {
        std::uint32_t tri = kNoIndex, e = 3;
        ASSERT_TRUE(table.find(kept.first, kept.second, &tri, &e));
        std::uint32_t p, q;
        // Reading the end points back from the TIN proves that the entry names the edge's present
        // place, not the one it had before the swap.
        tin->endPointsOfEdge(tri, e, p, q);
        EXPECT_EQ(HalfEdge(p, q), kept);
    }
}

TEST_P(VelkTinEdgeTableLayouts, AnEmptyTableIteratesNothing)
{
    VelkSurfaceTinImp tin;
    VelkTinEdgeTable table(&tin, GetParam());
    VelkTinEdgeTable::Iterator it(table);
    std::uint32_t p = 5, q = 5;
    EXPECT_FALSE(it.next(&p, &q));
    EXPECT_TRUE(table.empty());
}

TEST_P(VelkTinEdgeTableLayouts, ARepeatedHalfEdgeIsFoundAndTakenNewestFirst)
{
    VelkSurfaceTinImp tin;
    tin.addPoint(VelkSurfacePoint::kAddedPoint, 4);
    const std::uint32_t t = tin.addTriangle(3);
    // All three triangles have 0 -> 1 as their edge 0; only the third corner varies, as 2, 3, 2.
    for (std::uint32_t k = 0; k < 3; ++k) tin.setPoints(t + k, 0, 1, 2 + k % 2);
    VelkTinEdgeTable table(&tin, GetParam());
    for (std::uint32_t k = 0; k < 3; ++k) table.insert(t + k, 0);
    for (std::uint32_t k = 0; k < 3; ++k) {
        std::uint32_t tri = kNoIndex;
        ASSERT_TRUE(table.find(0, 1, &tri, nullptr));
        // The last one inserted comes out first: t + 2, then t + 1, then t. The take below must
        // remove the same entry that find has just shown.
        EXPECT_EQ(tri, t + 2 - k);
        ASSERT_TRUE(table.take(0, 1, &tri, nullptr));
        EXPECT_EQ(tri, t + 2 - k);
    }
    EXPECT_TRUE(table.empty());
}

} // namespace
