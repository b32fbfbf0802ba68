#include "tin/VelkSurfaceTinImp.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/VelkTinFixtures.h"

namespace {

// The range square split at p = (2, -2) inside t0 = (LL, LR, UR):
//   t0 = (LL, LR, p), t2 = (LR, UR, p), t3 = (UR, LL, p), t1 = (LL, UR, UL) untouched.
struct SplitSquare {
    std::unique_ptr<VelkSurfaceTinImp> tin = makeRangeSquareTin();
    std::uint32_t p = splitTriangle(*tin, 0, 2, -2, 5);
};

TEST(TinLocate, ReportsInsideEdgeVertexAndOutside)
{
    SplitSquare s;
    ASSERT_EQ(checkTinTopology(*s.tin), "");
    struct Case {
        const char* name;
        double x, y;
        VelkSurfaceStatus::Status status;
        std::uint32_t tri;
        std::uint32_t vertex;
        std::uint32_t edge;
    };
    const Case cases[] = {
        {"inside t1", -5, 5, VelkSurfaceStatus::kOk, 1, 3, 3},
        {"inside t0", 0, -8, VelkSurfaceStatus::kOk, 0, 3, 3},
        {"on the new point", 2, -2, VelkSurfaceStatus::kOk, kNoIndex, 2, 3},
        {"within the vertex box", 2 + 5e-5, -2 - 5e-5, VelkSurfaceStatus::kOk, kNoIndex, 2, 3},
        {"on the hull edge of t0", 0, -10, VelkSurfaceStatus::kOk, 0, 3, 0},
        {"beyond the range", 20, 20, VelkSurfaceStatus::kOutsideSurface, kNoIndex, 3, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint32_t tri = kNoIndex;
        VelkSurfaceTinImp::Position vertex;
        VelkSurfaceTinImp::Edge edge;
        for (const std::uint32_t hint : {kNoIndex, 0u, 1u, 2u, 3u}) {
            ASSERT_EQ(s.tin->findTriangleAtXY(c.x, c.y, &tri, &vertex, &edge, hint), c.status) << "hint " << hint;
            if (c.status != VelkSurfaceStatus::kOk) continue;
            if (c.tri != kNoIndex) {
                EXPECT_EQ(tri, c.tri);
            }
            EXPECT_EQ(vertex, c.vertex);
            if (c.vertex < 3) {
                EXPECT_EQ(s.tin->triangleRecord(tri)->m_points[vertex], s.p);
            }
            EXPECT_EQ(edge, c.edge);
            EXPECT_EQ(s.tin->lastFoundTriangle(), tri);
        }
    }
}

TEST(TinLocate, PositionOnASharedEdgeIsReportedOnThatEdge)
{
    SplitSquare s;
    std::uint32_t tri;
    VelkSurfaceTinImp::Position vertex;
    VelkSurfaceTinImp::Edge edge;
    // The diagonal LL-UR between t3 and t1.
    ASSERT_EQ(s.tin->findTriangleAtXY(-5, -5, &tri, &vertex, &edge, 1), VelkSurfaceStatus::kOk);
    EXPECT_EQ(vertex, 3u);
    ASSERT_LT(edge, 3u);
    const std::uint32_t nb = s.tin->getNeighborTriangleFromEdge(tri, edge);
    EXPECT_TRUE((tri == 1 && nb == 3) || (tri == 3 && nb == 1));
}

TEST(TinLocate, PassesOverHintsOutsideTheNetwork)
{
    SplitSquare s;
    const std::uint32_t freed = s.tin->addTriangle(1); // a blank record: not in the network
    std::uint32_t tri;
    for (const std::uint32_t hint : {freed, freed + 100u, 0xFFFFFFFEu}) {
        SCOPED_TRACE(hint);
        EXPECT_EQ(s.tin->findTriangleAtXY(-5, 5, &tri, nullptr, nullptr, hint), VelkSurfaceStatus::kOk);
        EXPECT_EQ(tri, 1u);
    }
    VelkSurfaceTinImp empty;
    EXPECT_EQ(empty.findTriangleAtXY(0, 0, &tri, nullptr, nullptr), VelkSurfaceStatus::kNoTriangles);
}

TEST(TinLocate, HiddenRangeTrianglesAreWalkedThrough)
{
    SplitSquare s;
    for (std::uint32_t t = 0; t < 4; ++t) s.tin->setDeletedFlag(t, true);
    std::uint32_t tri;
    ASSERT_EQ(s.tin->findTriangleAtXY(9, 9.5, &tri, nullptr, nullptr), VelkSurfaceStatus::kOk);
    EXPECT_TRUE(s.tin->getDeletedFlag(tri));
    EXPECT_TRUE(s.tin->triangleHasRangePoint(tri));
}

TEST(TinSwap, RewriteKeepsOppositeVertexFirstAndMovesLocksWithTheirEdges)
{
    SplitSquare s;
    // t3 = (UR, LL, p) and t1 = (LL, UR, UL) share LL-UR: t1 is (a, b, c) = (LL, UR, UL), d = p.
    const std::uint32_t t1 = 1, t2 = 3;
    std::uint32_t r[4];
    s.tin->getRangePoints(&r[0], &r[1], &r[2], &r[3]);
    s.tin->setEdgeLockedFlag(t1, 1, true); // UR-UL, b-c
    s.tin->setEdgeLockedFlag(t2, 1, true); // LL-p, a-d
    ASSERT_TRUE(s.tin->canSwapSharedEdge(t1, t2));
    s.tin->swapSharedEdge(t1, t2);
    const VelkSurfaceTinTriangle n1 = *s.tin->triangleRecord(t1), n2 = *s.tin->triangleRecord(t2);
    EXPECT_EQ(n1.m_points[0], r[3]);
    EXPECT_EQ(n1.m_points[1], r[0]);
    EXPECT_EQ(n1.m_points[2], s.p);
    EXPECT_EQ(n2.m_points[0], r[3]);
    EXPECT_EQ(n2.m_points[1], s.p);
    EXPECT_EQ(n2.m_points[2], r[2]);
    EXPECT_EQ(checkTinTopology(*s.tin), "");
    // a-d is t1's edge 1, b-c is t2's edge 2, the new diagonal is free.
    EXPECT_TRUE(s.tin->getEdgeLockedFlag(t1, 1));
    EXPECT_TRUE(s.tin->getEdgeLockedFlag(t2, 2));
    EXPECT_FALSE(s.tin->getEdgeLockedFlag(t1, 2));
    EXPECT_FALSE(s.tin->getEdgeLockedFlag(t2, 0));
    EXPECT_FALSE(s.tin->getEdgeLockedFlag(t1, 0));
    EXPECT_FALSE(s.tin->getEdgeLockedFlag(t2, 1));
    EXPECT_EQ(s.tin->pointRecord(r[0])->m_owner, t1);
    EXPECT_EQ(s.tin->pointRecord(s.p)->m_owner, t2);
}

TEST(TinSwap, DelaunayTestRefusesLockedAndCocircularEdges)
{
    SplitSquare s;
    // p lies inside the circle through t1's corners (the circle of the square), so the edge swaps;
    // a lock on either side prevents it.
    s.tin->setEdgeLockedFlag(1, 0, true);
    EXPECT_FALSE(s.tin->swapEdgeIfNotDelaunay(3, s.p, 1));
    s.tin->setEdgeLockedFlag(1, 0, false);
    s.tin->setEdgeLockedFlag(3, 0, true);
    EXPECT_FALSE(s.tin->swapEdgeIfNotDelaunay(3, s.p, 1));
    s.tin->setEdgeLockedFlag(3, 0, false);
    EXPECT_FALSE(s.tin->swapEdgeIfNotDelaunay(3, s.p, kNoIndex));
    EXPECT_TRUE(s.tin->swapEdgeIfNotDelaunay(3, s.p, 1));
    EXPECT_EQ(checkTinTopology(*s.tin), "");

    // A point on the circle of the square causes no swap.
    auto tin = makeRangeSquareTin();
    const std::uint32_t q = splitTriangle(*tin, 0, 10, -10 + 1e-9, 0);
    tin->setCoordinates(q, 10, -10, 0);
    EXPECT_FALSE(tin->swapEdgeIfNotDelaunay(0, q, kNoIndex));
}

TEST(TinSplit, NewTrianglesKeepTheOldEdgesLocksAndTheHiddenState)
{
    // Triangle 0 = (LL, LR, UR) of the range square, hidden, with its edges 0 and 2 locked, gets a
    // point inside; without legalizing or showing, each outer edge must keep its lock, the edges
    // to the new point must be free and all three triangles must stay hidden.
    for (const bool makeVisible : {false, true}) {
        SCOPED_TRACE(makeVisible);
        auto tin = makeRangeSquareTin();
        std::uint32_t r[4];
        tin->getRangePoints(&r[0], &r[1], &r[2], &r[3]);
        tin->setDeletedFlag(0, true);
        tin->setEdgeLockedFlag(0, 0, true); // LL-LR
        tin->setEdgeLockedFlag(0, 2, true); // UR-LL
        const std::uint32_t p = tin->addPoint(VelkSurfacePoint::kAddedPoint, 1);
        tin->setCoordinates(p, 5, -5, 1);
        ASSERT_EQ(tin->splitTriangleAtPoint(p, 0, makeVisible, false), VelkSurfaceStatus::kOk);
        EXPECT_EQ(checkTinTopology(*tin), "");

        std::vector<std::uint32_t> around;
        ASSERT_EQ(tin->findTrianglesAtPoint(p, around), VelkSurfaceStatus::kOk);
        ASSERT_EQ(around.size(), 3u);
        const auto isEdge = [](std::uint32_t u, std::uint32_t v, std::uint32_t a, std::uint32_t b) {
            return (u == a && v == b) || (u == b && v == a);
        };
        for (const std::uint32_t tri : around) {
            const VelkSurfaceTinTriangle t = *tin->triangleRecord(tri);
            for (std::uint32_t e = 0; e < 3; ++e) {
                const std::uint32_t u = t.m_points[e], v = t.m_points[(e + 1) % 3];
                const bool locked = isEdge(u, v, r[0], r[1]) || isEdge(u, v, r[2], r[0]);
                EXPECT_EQ(tin->getEdgeLockedFlag(tri, e), locked) << "triangle " << tri << " edge " << e;
            }
            // Every triangle of the square touches a range point, so showing hides them as well.
            EXPECT_TRUE(tin->getDeletedFlag(tri));
            EXPECT_TRUE(tin->triangleHasRangePoint(tri));
        }
        for (const std::uint32_t v : {p, r[0], r[1], r[2]}) {
            const std::uint32_t owner = tin->ownerTriangle(v);
            ASSERT_NE(owner, kNoIndex);
            EXPECT_LT(tin->findPointIndexFromPoint(owner, v), 3u) << "the owner of " << v << " holds it";
        }
    }
}

TEST(TinNavigate, TurnsAroundAnInnerPointAndARangePointFan)
{
    SplitSquare s;
    std::vector<std::uint32_t> star;
    ASSERT_EQ(s.tin->findTrianglesAtPoint(s.p, star), VelkSurfaceStatus::kOk);
    ASSERT_EQ(star.size(), 3u);
    EXPECT_EQ(star[0], s.tin->pointRecord(s.p)->m_owner);
    std::uint32_t r[4];
    s.tin->getRangePoints(&r[0], &r[1], &r[2], &r[3]);

    std::vector<std::uint32_t> ccw, cw;
    auto collect = [](std::uint32_t v, void* out) {
        static_cast<std::vector<std::uint32_t>*>(out)->push_back(v);
        return true;
    };
    s.tin->enumPointsAtPoint(s.p, collect, &ccw, VelkSurfaceTin::kCounterClockwise);
    s.tin->enumPointsAtPoint(s.p, collect, &cw, VelkSurfaceTin::kClockwise);
    ASSERT_EQ(ccw.size(), 3u);
    ASSERT_EQ(cw.size(), 3u);
    // Counter-clockwise around p the neighbours run LL, LR, UR (cyclically); clockwise the reverse.
    auto next = [&](std::uint32_t v) { return v == r[0] ? r[1] : v == r[1] ? r[2] : r[0]; };
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(ccw[(k + 1) % 3], next(ccw[k]));
        EXPECT_EQ(cw[k], next(cw[(k + 1) % 3]));
    }

    // LL's fan, counter-clockwise from the hull edge LL-LR to the hull edge UL-LL.
    std::vector<std::uint32_t> fan;
    s.tin->enumTrianglesAtPoint(r[0], collect, &fan, VelkSurfaceTin::kCounterClockwise);
    EXPECT_EQ(fan, (std::vector<std::uint32_t>{0, 3, 1}));
    fan.clear();
    s.tin->enumTrianglesAtPoint(r[0], collect, &fan, VelkSurfaceTin::kClockwise);
    EXPECT_EQ(fan, (std::vector<std::uint32_t>{1, 3, 0}));

    std::uint32_t tri;
    VelkSurfaceTinImp::Edge edge;
    EXPECT_FALSE(s.tin->findConnectingEdge(r[1], r[0], &tri, &edge)); // only LL -> LR exists
    ASSERT_TRUE(s.tin->findConnectingEdge(s.p, r[0], &tri, &edge));
    EXPECT_EQ(tri, 0u); // t0 = (LL, LR, p) holds p -> LL
    EXPECT_EQ(edge, 2u);
}

TEST(TinNavigate, WalksEndOnABrokenCycleAndAClosedStar)
{
    SplitSquare s;
    // Break the cycle around p: t2 no longer names t3, so the turn cannot close.
    s.tin->triangleRecord(2)->m_neighbors[1] = 2;
    int calls = 0;
    s.tin->enumTrianglesAtPoint(
        s.p,
        [](std::uint32_t, void* n) {
            ++*static_cast<int*>(n);
            return true;
        },
        &calls, VelkSurfaceTin::kCounterClockwise);
    EXPECT_LE(calls, static_cast<int>(s.tin->records().triangleCount()));

    SplitSquare closed;
    std::uint32_t tri = 0, next = kNoIndex;
    VelkSurfaceTinImp::Edge edge;
    closed.tin->findNextBoundaryEdge(closed.p, tri, edge, next);
    EXPECT_NE(next, kNoIndex);
}

TEST(TinPointFlags, RemovedPointIsListedOnceAndNeverReadAsATriangle)
{
    SplitSquare s;
    s.tin->setDuplicateFlag(s.p);
    s.tin->setDuplicateFlag(s.p);
    s.tin->setPointDeletedFlag(s.p, true);
    EXPECT_EQ(s.tin->removedPointCount(), 1u);
    EXPECT_EQ(s.tin->removedPointHead(), s.p);
    EXPECT_EQ(s.tin->pointRecord(s.p)->m_owner, kNoIndex); // end of the list, not a self-loop
    EXPECT_EQ(s.tin->ownerTriangle(s.p), kNoIndex);

    std::uint32_t active;
    EXPECT_EQ(s.tin->getNumberOfPoints(14, nullptr, &active, nullptr), 0u);
    EXPECT_EQ(active, 4u);
    VelkSurfaceTinImp bare;
    bare.addPoint(VelkSurfacePoint::kAddedPoint, 2);
    EXPECT_EQ(bare.getNumberOfPoints(14, nullptr, nullptr, nullptr), 2u);
    EXPECT_EQ(bare.getNumberOfPoints(15, nullptr, nullptr, nullptr), 2u);
}

TEST(TinRange, UpdateRangeWidensByTheMarginAndReportsGrowthInXYOnly)
{
    VelkSurfaceTinImp tin(true);
    bool grew = false;
    tin.updateRange(10, 20, 5, &grew);
    EXPECT_TRUE(grew);
    KoGePoint3d lo, hi;
    tin.getRange(&lo, &hi);
    EXPECT_EQ(lo, KoGePoint3d(-90, -80, 5));
    EXPECT_EQ(hi, KoGePoint3d(110, 120, 5));
    tin.updateRange(50, 50, 7, &grew);
    EXPECT_TRUE(grew);
    tin.updateRange(30, 30, 3, &grew);
    EXPECT_FALSE(grew);
    tin.getRange(&lo, &hi);
    EXPECT_EQ(lo, KoGePoint3d(-90, -80, 3));
    EXPECT_EQ(hi, KoGePoint3d(150, 150, 7));
}

} // namespace
