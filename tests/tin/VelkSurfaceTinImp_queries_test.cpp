/*
 * Checks the read-only side of the triangulation: finding triangles, edges and vertices by
 * position, deciding what is visible, walking the triangles and edges around a point, and
 * computing geometry for single triangles. One fixture is a square split by its diagonal into
 * triangles 0 and 1, small enough to work out each answer by hand; the other has a hole of hidden
 * triangles. Lookups answer through a status or a bool and write their results through pointers,
 * so several tests also check what is written on failure. A location is a triangle with a corner
 * index and an edge index, where 3 stands for none.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "VelkSurfaceTolerances.h"
#include "foundation/VelkSurfaceTriangleLoc.h"
#include "support/VelkTinFixtures.h"
#include "tin/VelkSurfaceTinImp.h"

namespace {

TEST(TinQueries, EdgeAndPointByPositionWithTolerance)
{
    // t1 = (LL, UR, UL): edge 0 is the diagonal LL-UR, edge 1 runs along y = 10, edge 2 along x = -10.
    auto tin = makeRangeSquareTin();
    std::uint32_t tri;
    VelkSurfaceTinImp::Edge edge;
    // The position is 0.5 below the edge along y = 10, so a tolerance of 0.6 finds it and 0.4 does
    // not.
    EXPECT_EQ(tin->findEdgeAtXY(-5, 9.5, &tri, &edge, 0.6), VelkSurfaceStatus::kOk);
    EXPECT_EQ(tri, 1u);
    EXPECT_EQ(edge, 1u);
    EXPECT_EQ(tin->findEdgeAtXY(-5, 9.5, &tri, &edge, 0.4), VelkSurfaceStatus::kNoEdgeFound);
    // A miss resets the triangle, so no result of the earlier call survives.
    EXPECT_EQ(tri, kNoIndex);
    EXPECT_EQ(tin->findEdgeAtXY(0, 0, &tri, &edge, 1e-9), VelkSurfaceStatus::kOk); // on the diagonal
    // The diagonal is edge 0 of triangle 1 and edge 2 of triangle 0, and either side is a correct
    // answer.
    EXPECT_EQ(edge == 0 || edge == 2, true);
    EXPECT_EQ(tin->findEdgeAtXY(50, 0, &tri, &edge, 1.0), VelkSurfaceStatus::kNoEdgeFound);

    std::uint32_t r[4], point = kNoIndex;
    tin->getRangePoints(&r[0], &r[1], &r[2], &r[3]);
    // The corner (-10, 10) is 2 away on both axes, a distance of about 2.83: outside a tolerance
    // of 1, inside 3.
    EXPECT_EQ(tin->findPointAtXY(-8, 8, &point, 1.0), VelkSurfaceStatus::kNoPointFound);
    EXPECT_EQ(point, r[3]); // the nearest vertex is written anyway
    EXPECT_EQ(tin->findPointAtXY(-8, 8, &point, 3.0), VelkSurfaceStatus::kOk);
    // A tolerance of zero still accepts a position exactly on the vertex.
    EXPECT_EQ(tin->findPointAtXY(10, 10, &point, 0.0), VelkSurfaceStatus::kOk);
    EXPECT_EQ(point, r[2]);
    KoGePoint3d corners[3];
    // The position lies below the diagonal, so it falls in triangle 0, whose second corner is the
    // lower right one.
    EXPECT_EQ(tin->findTriangleAtXY(5, -5, &tri, corners), VelkSurfaceStatus::kOk);
    EXPECT_EQ(tri, 0u);
    EXPECT_EQ(corners[1], KoGePoint3d(10, -10, 0));
}

// The location walk says a position lies clear of every vertex and edge exactly when neither
// tolerance test hits; chained line walks trust that answer to reuse the last end's location.
TEST(TinQueries, LocationsClearOfEdgesAndVertices)
{
    // t0 = (LL, LR, UR): edge 0 runs along y = -10, edge 1 along x = 10, edge 2 is the diagonal.
    auto tin = makeRangeSquareTin();
    // The cases are built from the library's own tolerances, so they stay on the intended side of
    // each limit if those values change.
    const double e = VelkSurfaceTolerances::getPointLiesOnTriangleEdge();
    const double v = VelkSurfaceTolerances::getPointLiesOnPoint();
    // Moving by d * diagonal in x and by the opposite in y shifts a point by exactly d at right
    // angles to the line y = x. Half the tolerance thus becomes an offset of (0.35 e, -0.35 e).
    const double diagonal = 1.0 / std::sqrt(2.0);
    struct Case {
        const char* name;
        double x, y;
        bool clear;
    };
    const Case kCases[] = {
        {"inside", 5.0, -5.0, true},
        {"half the tolerance from edge 0", 3.0, -10.0 + 0.5 * e, false},
        {"twice the tolerance from edge 0", 3.0, -10.0 + 2.0 * e, true},
        {"half the tolerance from edge 1", 10.0 - 0.5 * e, 2.0, false},
        {"half the tolerance from the diagonal", 3.0 + 0.5 * e * diagonal, 3.0 - 0.5 * e * diagonal, false},
        {"twice the tolerance from the diagonal", 3.0 + 2.0 * e * diagonal, 3.0 - 2.0 * e * diagonal, true},
        {"on the diagonal", 4.0, 4.0, false},
        {"within a vertex square", 10.0 - 0.5 * v, -10.0 + 0.7 * v, false},
    };
    for (const Case& c : kCases) {
        std::uint32_t tri = kNoIndex;
        VelkSurfaceTinImp::Position vertex;
        VelkSurfaceTinImp::Edge edge;
        // Starts with the wrong answer, so the check fails if the call leaves the flag untouched.
        bool clear = !c.clear;
        ASSERT_EQ(tin->findTriangleAtXY(c.x, c.y, &tri, &vertex, &edge, kNoIndex, nullptr, nullptr, &clear),
                  VelkSurfaceStatus::kOk)
            << c.name;
        EXPECT_EQ(clear, c.clear) << c.name;
        // A clear position must come with neither a corner nor an edge, so both indices must be 3
        // or more. The reverse is not required.
        EXPECT_TRUE(!clear || (vertex >= 3 && edge >= 3)) << c.name;
    }
    bool clear = true;
    // Null is accepted for the triangle, vertex and edge outputs, and a position outside the
    // square still gives its own status.
    EXPECT_EQ(tin->findTriangleAtXY(50.0, 0.0, nullptr, nullptr, nullptr, kNoIndex, nullptr, nullptr, &clear),
              VelkSurfaceStatus::kOutsideSurface);
}

TEST(TinQueries, VisibilityAcrossHiddenTrianglesAndRemovedPoints)
{
    VelkHoleTin h = makeHoleTin();
    VelkSurfaceTinImp& tin = *h.tin;
    std::uint32_t r[4];
    tin.getRangePoints(&r[0], &r[1], &r[2], &r[3]);
    EXPECT_TRUE(tin.pointIsVisible(h.w)); // its owner may be hidden; a visible triangle shares it
    // This range point has no visible triangle around it.
    EXPECT_FALSE(tin.pointIsVisible(r[0]));
    const std::uint32_t removed = h.a;
    tin.setPointDeletedFlag(removed, true);
    EXPECT_FALSE(tin.pointIsVisible(removed)); // its owner field is a list link now
    // Flagging a as deleted must not affect q, which is still found as visible by its position.
    const KoGePoint3d at = tin.getPoint3d(h.q);
    EXPECT_TRUE(tin.isVisiblePoint(at.x, at.y));
    EXPECT_FALSE(tin.isVisiblePoint(-10, -10));
    EXPECT_FALSE(tin.isVisiblePoint(5.9, -1.5)); // not at a vertex

    // Inside the hole there is no visible triangle; on its vertex there is.
    std::uint32_t tri;
    VelkSurfaceTinImp::Position v;
    VelkSurfaceTinImp::Edge e;
    // Given neither a corner nor an edge, the location is the inside of the hidden triangle, and
    // there is no neighbour to turn to.
    EXPECT_FALSE(tin.findVisibleTriangleAtLocation(h.hole, VelkSurfaceTin::kNoTrianglePoint,
                                                   VelkSurfaceTin::kNoTriangleEdge, &tri, &v, &e));
    // Naming the corner at w allows the search to turn to another triangle that shares w. The
    // corner index returned belongs to the triangle found, not to the hole.
    const auto wAt = tin.findPointIndexFromPoint(h.hole, h.w);
    ASSERT_TRUE(tin.findVisibleTriangleAtLocation(h.hole, wAt, VelkSurfaceTin::kNoTriangleEdge, &tri, &v, &e));
    EXPECT_FALSE(tin.getDeletedFlag(tri));
    EXPECT_EQ(tin.findPointFromPointIndex(tri, v), h.w);
    // A location on edge 0 also lies on the triangle across that edge, which is the one expected.
    ASSERT_TRUE(tin.findVisibleTriangleAtLocation(h.hole, VelkSurfaceTin::kNoTrianglePoint,
                                                  VelkSurfaceTin::kTriangleEdge0, &tri, &v, &e));
    EXPECT_EQ(tri, tin.getNeighborTriangleFromEdge(h.hole, 0));
    EXPECT_EQ(tin.findVisibleTriangleAtVertex(wAt, h.hole, &tri, &v), VelkSurfaceStatus::kOk);
    EXPECT_FALSE(tin.getDeletedFlag(tri));
    const auto llAt = tin.findPointIndexFromPoint(0, r[0]);
    // No triangle around this range point is visible, so the search fails and clears the triangle
    // output.
    EXPECT_EQ(tin.findVisibleTriangleAtVertex(llAt, 0, &tri, &v), VelkSurfaceStatus::kInvalidPoint);
    EXPECT_EQ(tri, kNoIndex);

    const KoGePoint3d pAt = tin.getPoint3d(h.p), sAt = tin.getPoint3d(h.s);
    // The edge may be held in either direction, so one hit out of the two orders is enough.
    EXPECT_TRUE(tin.pointsConnected(pAt.x, pAt.y, sAt.x, sAt.y) || tin.pointsConnected(sAt.x, sAt.y, pAt.x, pAt.y));
    EXPECT_FALSE(tin.pointsConnected(pAt.x, pAt.y, 5.9, -1.5));
    EXPECT_EQ(tin.getTriangleLocAtXY(5.9, -1.5), nullptr);
}

TEST(TinQueries, StarsEdgesAndJoiningLocations)
{
    VelkHoleTin h = makeHoleTin();
    VelkSurfaceTinImp& tin = *h.tin;
    // w's star is closed: both lists hold its four triangles, starting at the owner.
    std::vector<std::uint32_t> some, all;
    tin.findTrianglesAtPoint(h.w, some);
    tin.findAllTrianglesAtPoint(h.w, all);
    // Compares the lists in order, not only as sets, so both walks must start at the same triangle
    // and turn the same way.
    EXPECT_EQ(all, some);
    EXPECT_EQ(all.size(), 4u);

    // LL sits on the hull: an open star, reached counter-clockwise and then clockwise from the owner.
    std::uint32_t r[4];
    tin.getRangePoints(&r[0], &r[1], &r[2], &r[3]);
    // The vector still holds the triangles of w. The match below therefore also requires the call
    // to replace the old contents instead of adding to them.
    tin.findAllTrianglesAtPoint(r[0], all);
    std::vector<std::uint32_t> fan;
    tin.enumTrianglesAtPoint(
        r[0], [](std::uint32_t t, void* d) { return static_cast<std::vector<std::uint32_t>*>(d)->push_back(t), true; },
        &fan, VelkSurfaceTin::kCounterClockwise);
    // Checked before sorting, which would lose the order of the walk.
    EXPECT_EQ(all.front(), tin.ownerTriangle(r[0]));
    // The two walks visit an open star in different orders, so only the sorted contents can be
    // compared.
    std::sort(all.begin(), all.end());
    std::sort(fan.begin(), fan.end());
    EXPECT_EQ(all, fan);

    std::vector<VelkSurfaceTin::VelkSurfaceTinEdge> edges;
    tin.enumEdgesAtPoint(
        h.w,
        [](VelkSurfaceTin::VelkSurfaceTinEdge e, void* d) {
            static_cast<std::vector<VelkSurfaceTin::VelkSurfaceTinEdge>*>(d)->push_back(e);
            return true;
        },
        &edges, VelkSurfaceTin::kClockwise);
    ASSERT_EQ(edges.size(), 4u);
    // An edge starts at the corner with the same index, so looking up that corner gives the point
    // the edge leaves from.
    for (const auto& e : edges) EXPECT_EQ(tin.findPointFromPointIndex(e.triangle, e.edge), h.w); // leaves w

    std::uint32_t tri, opposite;
    ASSERT_TRUE(tin.findConnectingEdgeOppositePoint(h.q, h.w, &tri, &opposite));
    EXPECT_EQ(tri, h.hole); // (q, w, a)
    EXPECT_EQ(opposite, h.a);
    // No edge joins s and a, so there is no opposite point to report.
    EXPECT_FALSE(tin.findConnectingEdgeOppositePoint(h.s, h.a, &tri, &opposite));

    using P = VelkSurfaceTin::VelkSurfaceTinTrianglePoint;
    using E = VelkSurfaceTin::VelkSurfaceTinTriangleEdge;
    VelkSurfaceTinImp::Edge edge;
    const P q = tin.findPointIndexFromPoint(h.hole, h.q), w = tin.findPointIndexFromPoint(h.hole, h.w);
    // Two corners of one triangle are joined by an edge that must run from the first location to
    // the second, so it starts at q.
    EXPECT_TRUE(tin.findEdgeJoiningLocations(h.hole, q, E(3), h.hole, w, E(3), &tri, &edge));
    EXPECT_EQ(tin.findPointFromPointIndex(tri, edge), h.q);
    const std::uint32_t nb = tin.getNeighborTriangleFromEdge(h.hole, 0);
    // Both locations lie on the same edge, seen once from the hole and once from the neighbour.
    // The answer is given on the side of the first location.
    EXPECT_TRUE(tin.findEdgeJoiningLocations(h.hole, P(3), E(0), nb, P(3), tin.findEdgeFacingNeighbor(nb, h.hole), &tri,
                                             &edge));
    EXPECT_EQ(tri, h.hole);
    // The next edge of the neighbour is a different one, so no single edge holds both locations.
    EXPECT_FALSE(tin.findEdgeJoiningLocations(h.hole, P(3), E(0), nb, P(3),
                                              E((tin.findEdgeFacingNeighbor(nb, h.hole) + 1) % 3), &tri, &edge));
    // Edge 0 runs from corner 0 to corner 1, so corner 0 lies on it, while corner 2 faces it and
    // must fail.
    EXPECT_TRUE(tin.findEdgeJoiningLocations(h.hole, P(0), E(3), h.hole, P(3), E(0), &tri, &edge));
    EXPECT_FALSE(tin.findEdgeJoiningLocations(h.hole, P(2), E(3), h.hole, P(3), E(0), &tri, &edge));
    // A location inside the triangle, with no corner or edge, cannot be joined along an edge.
    EXPECT_FALSE(tin.findEdgeJoiningLocations(h.hole, P(3), E(3), h.hole, P(0), E(3), &tri, &edge));
}

TEST(TinGeometry, OrderingLevelnessCentroidAndRays)
{
    auto tin = makeRangeSquareTin();
    std::uint32_t r[4];
    tin->getRangePoints(&r[0], &r[1], &r[2], &r[3]);
    // Elevations 5, 2 and 5 leave a tie for the middle and high points, which goes by corner
    // order: the first corner becomes the middle, the third the high one.
    tin->setCoordinates(r[0], -10, -10, 5);
    tin->setCoordinates(r[1], 10, -10, 2);
    tin->setCoordinates(r[2], 10, 10, 5);
    std::uint32_t low, mid, high;
    tin->getLowMidHighPoints(0, &low, &mid, &high);
    EXPECT_EQ(low, r[1]);
    EXPECT_EQ(mid, r[0]);
    EXPECT_EQ(high, r[2]);

    // The difference of 1e-12 is too much for a tolerance of zero but passes with -1e-9, so a
    // negative tolerance counts by its size.
    tin->setCoordinates(r[1], 10, -10, 5 + 1e-12);
    EXPECT_FALSE(tin->isHorizontal(0, 0.0));
    EXPECT_TRUE(tin->isHorizontal(0, -1e-9));
    tin->setCoordinates(r[1], 10, -10, 5);
    // The corners add up to (10, -10, 15), which divided by 3 gives (10/3, -10/3, 5). The factor
    // just below 1 changes only the last digits.
    EXPECT_EQ(tin->getCentroid(0), KoGePoint3d(10.0 / 3 * 0.9999999999999999, -10.0 / 3 * 0.9999999999999999, 5));
    EXPECT_EQ(tin->getSlope(0), 0.0);
    // The corners run counter-clockwise in plan, which makes the normal point upwards.
    EXPECT_GT(tin->getNormal(0).z, 0.0);

    KoGePoint3d hit;
    // Triangle 0 is level at 5, so the downward ray from 100 meets it straight below its start.
    // The next ray passes over triangle 1 and misses.
    EXPECT_EQ(tin->intersectRayWithTriangle(0, {5, -5, 100}, {0, 0, -1}, &hit), VelkSurfaceStatus::kOk);
    EXPECT_EQ(hit, KoGePoint3d(5, -5, 5));
    EXPECT_EQ(tin->intersectRayWithTriangle(0, {-5, 5, 100}, {0, 0, -1}, &hit), VelkSurfaceStatus::kNoOverlap);

    KoGePoint2d cross;
    EXPECT_TRUE(tin->intersectLineWithEdge(0, {0, -20}, {0, 20}, 0, cross)); // edge 0 along y = -10
    EXPECT_EQ(cross, KoGePoint2d(0, -10));
    // Edge 2 of triangle 0 is the diagonal, with triangle 1 on its other side.
    EXPECT_EQ(tin->getOppositeHalfEdge({0, 2}).triangle, 1u);
    EXPECT_EQ(tin->getOppositeHalfEdge({0, 0}).triangle, 0u); // a hull edge has no neighbour
}

} // namespace
