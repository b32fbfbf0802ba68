#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "foundation/VelkBitArray.h"
#include "platform/geometry/KoGeVector2d.h"
#include "support/VelkTinBuiltFixtures.h"
#include "support/VelkTinFixtures.h"
#include "tin/VelkSurfaceTinImp.h"
#include "tin/VelkSurfaceTinTriangleLoc.h"

namespace {

using Loc = VelkSurfaceTinTriangleLoc;
using LocPtr = std::unique_ptr<VelkSurfaceTriangleLoc>;
constexpr auto kNoEdge = VelkSurfaceTin::kNoTriangleEdge;
constexpr auto kNoVertex = VelkSurfaceTin::kNoTrianglePoint;

const Loc& tinLoc(const LocPtr& p)
{
    return dynamic_cast<const Loc&>(*p);
}

// The triangle (0, 0, 0), (1, 0, 0), (0, 1, 1) among a few more points, so that it has
// neighbours on every side; z = y on it.
struct UnitTriangle {
    std::unique_ptr<VelkSurfaceTinImp> tin;
    std::uint32_t tri;
    std::uint32_t origin, right, top; // vertex positions of (0, 0), (1, 0), (0, 1) in tri

    Loc at(std::uint32_t vertex) const
    {
        const KoGePoint3d p = tin->getPoint3d(tin->triangleRecord(tri)->m_points[vertex]);
        return Loc(p.x, p.y, p.z, tri, kNoEdge, static_cast<Loc::Position>(vertex), tin.get());
    }
    // The edge of tri from the first vertex position to the second.
    Loc::Edge edge(std::uint32_t from, std::uint32_t to) const
    {
        return static_cast<Loc::Edge>((to + 3 - 1) % 3 == from ? from : to);
    }
};

UnitTriangle unitTriangle()
{
    UnitTriangle u;
    u.tin = buildDelaunayTin({{0, 0, 0}, {1, 0, 0}, {0, 1, 1}, {2, 2, 3}, {-1.5, 0.5, 0}, {0.5, -1.5, 0}});
    u.tri = findVisibleTriangleBruteForce(*u.tin, 0.2, 0.2);
    const VelkSurfaceTinTriangle& t = *u.tin->triangleRecord(u.tri);
    for (std::uint32_t k = 0; k < 3; ++k) {
        const KoGePoint3d p = u.tin->getPoint3d(t.m_points[k]);
        (p.x == 0 && p.y == 0 ? u.origin : p.x == 1 ? u.right : u.top) = k;
    }
    return u;
}

TEST(TinTriangleLoc, SamePositionSeenFromOtherTriangles)
{
    UnitTriangle u = unitTriangle();
    VelkSurfaceTinImp& tin = *u.tin;
    // A vertex in two triangles of its star: the same location, not equal.
    const Loc v = u.at(u.origin);
    Loc moved = v;
    const std::uint32_t nb = tin.getNeighborTriangleFromEdge(u.tri, (u.origin + 2) % 3);
    ASSERT_TRUE(moved.moveToTriangle(nb));
    EXPECT_TRUE(v.isSameLocation(moved));
    EXPECT_TRUE(moved.isSameLocation(static_cast<const VelkSurfaceTriangleLoc&>(v)));
    EXPECT_FALSE(v.isEqual(moved));
    EXPECT_TRUE(v.isEqual(*v.clone()));

    // A point on an edge in both triangles beside it; a third triangle does not hold it.
    const Loc::Edge e = u.edge(u.right, u.top);
    const Loc onEdge(0.5, 0.5, 0.5, u.tri, e, kNoVertex, &tin);
    const std::uint32_t across = tin.getNeighborTriangleFromEdge(u.tri, e);
    Loc other = onEdge;
    ASSERT_TRUE(other.moveToTriangle(across));
    EXPECT_EQ(other.m_edge, tin.findEdgeFacingNeighbor(across, u.tri));
    EXPECT_TRUE(onEdge.isSameLocation(other));
    EXPECT_TRUE(other.isSameLocation(onEdge));
    Loc third = onEdge;
    EXPECT_FALSE(third.moveToTriangle(nb));
    EXPECT_EQ(third.m_triangle, u.tri);

    // Inside: it cannot move, and is nowhere else even at the same coordinates.
    Loc inside(0.2, 0.2, 0.2, u.tri, kNoEdge, kNoVertex, &tin);
    EXPECT_FALSE(inside.moveToTriangle(across));
    const Loc sameSpot(0.2, 0.2, 0.2, across, kNoEdge, kNoVertex, &tin);
    EXPECT_FALSE(inside.isSameLocation(sameSpot));
    EXPECT_FALSE(inside.isSameLocation(v));
}

TEST(TinTriangleLoc, ExitsAlongADirection)
{
    UnitTriangle u = unitTriangle();
    VelkSurfaceTinImp& tin = *u.tin;
    struct Case {
        const char* name;
        Loc from;
        double dx, dy;
        bool exits;
        KoGePoint3d at;
        bool atVertex;
    };
    const Loc inside(0.2, 0.2, 0.2, u.tri, kNoEdge, kNoVertex, &tin);
    const Loc onBottom(0.5, 0.0, 0.0, u.tri, u.edge(u.origin, u.right), kNoVertex, &tin);
    const Case cases[] = {
        {"vertex, across the far edge", u.at(u.origin), 1, 1, true, {0.5, 0.5, 0.5}, false},
        {"vertex, to the next vertex", u.at(u.origin), 1, 0, true, {1, 0, 0}, true},
        {"vertex, away from the triangle", u.at(u.origin), -1, 0, false, {}, false},
        {"inside, down", inside, 0, -1, true, {0.2, 0, 0}, false},
        // Straight at a vertex from inside: the +1e-6 bound lets the edge that ends there win.
        {"inside, at a vertex", inside, -1, -1, true, {0, 0, 0}, false},
        {"edge, across another edge", onBottom, -1, 1, true, {0, 0.5, 0.5}, false},
        {"edge, along it", onBottom, 1, 0, true, {1, 0, 0}, true},
        {"edge, out of the triangle", onBottom, 0, -1, false, {}, false},
        {"no direction", inside, 1e-7, 0, false, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LocPtr exit = c.from.getNextLocAlongDirection(c.dx, c.dy);
        ASSERT_EQ(exit != nullptr, c.exits);
        if (!exit) continue;
        EXPECT_NEAR(exit->getX(), c.at.x, 1e-12);
        EXPECT_NEAR(exit->getY(), c.at.y, 1e-12);
        EXPECT_NEAR(exit->getZ(), c.at.z, 1e-12);
        EXPECT_EQ(exit->isAtPoint(), c.atVertex);
        EXPECT_EQ(exit->isOnEdge(), !c.atVertex);
        EXPECT_EQ(tinLoc(exit).m_triangle, u.tri);
    }
    // A horizontal triangle has no direction to leave by.
    auto flat = buildDelaunayTin({{0, 0, 5}, {1, 0, 5}, {0, 1, 5}});
    const std::uint32_t t = findVisibleTriangleBruteForce(*flat, 0.2, 0.2);
    EXPECT_EQ(Loc(0.2, 0.2, 5, t, kNoEdge, kNoVertex, flat.get()).getNextLocAlongDirection(1, 0), nullptr);
}

// A ray almost parallel to the edge it is sent across: the edge's line cannot be intersected, and
// there is no exit rather than a made-up one.
TEST(TinTriangleLoc, AnEdgeThatCannotBeIntersectedGivesNoExit)
{
    UnitTriangle u = unitTriangle();
    const Loc nearBottom(0.5, 1e-9, 1e-9, u.tri, kNoEdge, kNoVertex, u.tin.get());
    KoGePoint2d hit;
    ASSERT_FALSE(
        u.tin->intersectLineWithEdge(u.tri, {0.5, 1e-9}, {1000.5, 1e-9 - 1e-10}, u.edge(u.origin, u.right), hit));
    EXPECT_EQ(nearBottom.getNextLocAlongDirection(1000, -1e-10), nullptr);
}

TEST(TinTriangleLoc, NeighboursAndTurnsAroundAVertex)
{
    UnitTriangle u = unitTriangle();
    VelkSurfaceTinImp& tin = *u.tin;
    const Loc::Edge e = u.edge(u.right, u.top);
    const Loc onEdge(0.5, 0.5, 0.5, u.tri, e, kNoVertex, &tin);
    const std::uint32_t across = tin.getNeighborTriangleFromEdge(u.tri, e);
    ASSERT_NE(onEdge.getNeighborLoc(false), nullptr);
    tin.setDeletedFlag(across, true);
    EXPECT_EQ(onEdge.getNeighborLoc(false), nullptr);
    const LocPtr hidden = onEdge.getNeighborLoc(true);
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(tinLoc(hidden).m_triangle, across);
    EXPECT_EQ(tinLoc(hidden).m_edge, tin.findEdgeFacingNeighbor(across, u.tri));
    EXPECT_EQ(hidden->getX(), 0.5);

    // Around an interior vertex: its star counter-clockwise and back; around a range point the
    // turn ends at the border, and a hull edge has no neighbour.
    std::vector<std::uint32_t> star;
    const std::uint32_t origin = tin.triangleRecord(u.tri)->m_points[u.origin];
    tin.findTrianglesAtPoint(origin, star);
    LocPtr turn = u.at(u.origin).clone();
    for (std::size_t k = 0; k <= star.size(); ++k) {
        turn = turn->getNextLocAroundPoint();
        ASSERT_NE(turn, nullptr);
        EXPECT_EQ(tinLoc(turn).getPointIndex(), origin);
    }
    EXPECT_TRUE(turn->isEqual(*u.at(u.origin).getNextLocAroundPoint()));
    std::uint32_t r[4];
    tin.getRangePoints(&r[0], &r[1], &r[2], &r[3]);
    std::uint32_t hull = kNoIndex;
    VelkSurfaceTin::VelkSurfaceTinTriangleEdge hullEdge;
    ASSERT_TRUE(tin.findConnectingEdge(r[0], r[1], &hull, &hullEdge));
    LocPtr fan = std::make_unique<Loc>(0, 0, 0, hull, kNoEdge, static_cast<Loc::Position>(hullEdge), &tin);
    int steps = 0;
    while ((fan = fan->getNextLocAroundPoint()) && steps < 100) ++steps;
    EXPECT_GT(steps, 0);
    EXPECT_LT(steps, 100);
    const Loc onHull(0, 0, 0, hull, hullEdge, kNoVertex, &tin);
    EXPECT_EQ(onHull.getNeighborLoc(true), nullptr);
    EXPECT_EQ(onHull.getNeighborLoc(false), nullptr);

    // The edge's ends and the midpoint of the edge that ends at a vertex.
    const LocPtr start = onEdge.getEdgeStartLoc(), end = onEdge.getEdgeEndLoc();
    ASSERT_TRUE(start && end);
    EXPECT_EQ(KoGePoint3d(start->getX(), start->getY(), start->getZ()), KoGePoint3d(1, 0, 0));
    EXPECT_EQ(KoGePoint3d(end->getX(), end->getY(), end->getZ()), KoGePoint3d(0, 1, 1));
    const LocPtr mid = u.at(u.origin).getEdgeMidpointLoc();
    ASSERT_NE(mid, nullptr);
    EXPECT_EQ(KoGePoint3d(mid->getX(), mid->getY(), mid->getZ()), KoGePoint3d(0, 0.5, 0.5));
    EXPECT_TRUE(mid->isOnEdge());
}

// Operations meant for another kind of location, or asked of a location without a triangle
// record, answer false or empty and read (or grow) no record.
TEST(TinTriangleLoc, WrongKindsAndInvalidLocationsAnswerNothing)
{
    UnitTriangle u = unitTriangle();
    VelkSurfaceTinImp& tin = *u.tin;
    const std::uint32_t triangles = tin.records().triangleCount(), points = tin.records().pointCount();
    const Loc inside(0.2, 0.2, 0.2, u.tri, kNoEdge, kNoVertex, &tin);
    const Loc vertex = u.at(u.origin);
    const Loc onEdge(0.5, 0.5, 0.5, u.tri, u.edge(u.right, u.top), kNoVertex, &tin);
    KoGePoint3d a(7, 7, 7), b(7, 7, 7), c(7, 7, 7);
    for (const Loc* notOnEdge : {&inside, &vertex}) {
        EXPECT_FALSE(notOnEdge->getEdgePoints(&a, &b));
        EXPECT_EQ(notOnEdge->getEdgeStartLoc(), nullptr);
        EXPECT_EQ(notOnEdge->getEdgeEndLoc(), nullptr);
        EXPECT_EQ(notOnEdge->getNeighborLoc(true), nullptr);
    }
    for (const Loc* notAtVertex : {&inside, &onEdge}) {
        EXPECT_EQ(notAtVertex->getNextLocAroundPoint(), nullptr);
        EXPECT_EQ(notAtVertex->getEdgeMidpointLoc(), nullptr);
        EXPECT_FALSE(notAtVertex->getPointProcessedFlag());
        EXPECT_EQ(notAtVertex->getPointIndex(), kNoIndex);
    }
    EXPECT_EQ(a, KoGePoint3d(7, 7, 7));

    const Loc none;
    const Loc pastTheRecords(0.2, 0.2, 0.2, triangles + 1000, kNoEdge, VelkSurfaceTin::kTrianglePoint1, &tin);
    const Loc noTin(0.2, 0.2, 0.2, u.tri, u.edge(u.right, u.top), kNoVertex, nullptr);
    for (const Loc* bad : {&none, &pastTheRecords, &noTin}) {
        Loc copy = *bad;
        EXPECT_FALSE(copy.getTrianglePoints(&a, &b, &c));
        EXPECT_FALSE(copy.isTriangleVisible());
        EXPECT_FALSE(copy.getPointProcessedFlag());
        copy.setPointProcessedFlag(true);
        EXPECT_FALSE(copy.getEdgePoints(&a, &b));
        EXPECT_EQ(copy.getEdgeStartLoc(), nullptr);
        EXPECT_EQ(copy.getNeighborLoc(true), nullptr);
        EXPECT_EQ(copy.getNextLocAroundPoint(), nullptr);
        EXPECT_EQ(copy.getEdgeMidpointLoc(), nullptr);
        EXPECT_EQ(copy.getNextLocAlongDirection(1, 0), nullptr);
        EXPECT_FALSE(copy.moveToTriangle(u.tri == 0 ? 1 : 0));
        EXPECT_FALSE(copy.isSameLocation(vertex));
        EXPECT_EQ(copy.getPointIndex(), kNoIndex);
    }
    EXPECT_FALSE(none.isValid());
    EXPECT_EQ(tin.records().triangleCount(), triangles);
    EXPECT_EQ(tin.records().pointCount(), points);

    // At a vertex the processed mark is the vertex point's.
    Loc marked = vertex;
    marked.setPointProcessedFlag(true);
    EXPECT_TRUE(marked.getPointProcessedFlag());
    marked.setPointProcessedFlag(false);
    EXPECT_FALSE(marked.getPointProcessedFlag());
}

TEST(TinTriangleLoc, LocatingConstructor)
{
    UnitTriangle u = unitTriangle();
    VelkSurfaceTinImp& tin = *u.tin;
    const KoGeVector2d east(1, 0);
    std::vector<Loc> records;
    VelkBitArray flags;

    // A hint point at exactly the position: its owner, without a location walk.
    const std::uint32_t top = tin.triangleRecord(u.tri)->m_points[u.top];
    const std::uint32_t far = findVisibleTriangleBruteForce(tin, 1.5, 1.5);
    tin.rememberFoundTriangle(far);
    const Loc hinted(&tin, &top, 0.0, 1.0, &east, &records, &flags, false, true, nullptr);
    EXPECT_EQ(hinted.m_triangle, tin.ownerTriangle(top));
    EXPECT_EQ(hinted.getPointIndex(), top);
    EXPECT_EQ(tin.lastFoundTriangle(), far);
    ASSERT_EQ(records.size(), 1u); // a start joins the records with a clear bit
    EXPECT_FALSE(flags.test(0));

    // Within the snap of a vertex: the vertex's coordinates, and no edge code.
    const Loc snapped(&tin, nullptr, 1e-5, -2e-5, &east, &records, nullptr, false, false, nullptr);
    EXPECT_TRUE(snapped.isAtPoint());
    EXPECT_FALSE(snapped.isOnEdge());
    EXPECT_EQ(snapped.getX(), 0.0);
    EXPECT_EQ(records.size(), 1u); // an end does not join the records

    // Beside the bottom edge (5e-5 inside): on the edge, at its projection when asked; a start
    // walking along the edge with both its ends on the left lies inside the triangle.
    const Loc beside(&tin, nullptr, 0.5, 5e-5, &east, nullptr, nullptr, false, false, nullptr);
    EXPECT_TRUE(beside.isOnEdge());
    EXPECT_EQ(beside.getY(), 5e-5);
    const Loc projected(&tin, nullptr, 0.5, 5e-5, &east, nullptr, nullptr, true, false, nullptr);
    EXPECT_TRUE(projected.isOnEdge());
    EXPECT_NEAR(projected.getY(), 0.0, 1e-15);
    const KoGeVector2d west(-1, 0);
    const Loc startWest(&tin, nullptr, 0.5, 5e-5, &west, nullptr, nullptr, false, true, nullptr);
    EXPECT_TRUE(startWest.isInsideTriangle());
    EXPECT_EQ(startWest.m_triangle, u.tri);
    const Loc startEast(&tin, nullptr, 0.5, 5e-5, &east, nullptr, nullptr, false, true, nullptr);
    EXPECT_TRUE(startEast.isOnEdge());
    EXPECT_NEAR(startWest.getZ(), 5e-5, 1e-15);

    // Nothing to locate in: invalid, and not recorded.
    const Loc nowhere(nullptr, nullptr, 0.5, 0.5, &east, &records, nullptr, false, true, nullptr);
    EXPECT_FALSE(nowhere.isValid());
    EXPECT_EQ(records.size(), 1u);
}

// The location walk may snap a position near an edge onto the edge's end, reporting the vertex
// and keeping the edge code; the location is then that vertex alone.
TEST(TinTriangleLoc, APositionSnappedOntoAnEdgesEndIsAtTheVertexOnly)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(0, 100), off(-2.5e-4, 2.5e-4);
    std::vector<KoGePoint3d> points;
    for (int k = 0; k < 300; ++k) points.emplace_back(u(rng), u(rng), u(rng) / 10);
    auto tin = buildDelaunayTin(points);
    int snapped = 0;
    for (int k = 0; k < 400000 && snapped < 1; ++k) {
        const KoGePoint3d& p = points[k % points.size()];
        const double x = p.x + off(rng), y = p.y + off(rng);
        double sx = x, sy = y;
        std::uint32_t tri = kNoIndex;
        Loc::Position vertex = kNoVertex;
        Loc::Edge edge = kNoEdge;
        if (tin->findTriangleAtXY(x, y, &tri, &vertex, &edge, kNoIndex, &sx, &sy) != VelkSurfaceStatus::kOk ||
            vertex >= 3 || edge >= 3)
            continue;
        ++snapped;
        tin->rememberFoundTriangle(tri);
        const KoGeVector2d east(1, 0);
        const Loc at(tin.get(), nullptr, x, y, &east, nullptr, nullptr, false, false, nullptr);
        EXPECT_EQ(at.m_triangle, tri);
        EXPECT_TRUE(at.isAtPoint());
        EXPECT_FALSE(at.isOnEdge());
        const KoGePoint3d v = tin->getPoint3d(at.getPointIndex());
        EXPECT_EQ(KoGePoint3d(at.getX(), at.getY(), at.getZ()), v);
    }
    EXPECT_EQ(snapped, 1);
}

} // namespace
