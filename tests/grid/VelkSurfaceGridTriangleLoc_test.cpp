#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "grid/VelkSurfaceGridImp.h"
#include "grid/VelkSurfaceGridTriangleLoc.h"
#include "platform/math/VelkGeUtils.h"
#include "support/VelkGridFixtures.h"

namespace {

using Loc = VelkSurfaceGridTriangleLoc;
using Spot = Loc::Spot;
using Cell = VelkSurfaceGridCell;
using velktest::makeFilledGrid;

// Triangle ids of each method.
const std::vector<std::uint32_t> kIdsOfMethod[3] = {{2, 3}, {0, 1}, {4, 5, 6, 7}};

// A 4 x 3 grid on a rotated lattice far from the origin with a rough surface and every method,
// cells chosen at random (fixed seed).
std::unique_ptr<VelkSurfaceGridImp> mixedGrid(std::vector<std::vector<int>>& methods)
{
    const VelkSurfaceGridGeometry g{500000.25, 4000000.5, 2.0, 3.0, 0.7};
    auto grid = makeFilledGrid(g, 0, 0, 4, 3, [](std::int32_t i, std::int32_t j) { return std::sin(3.0 * i + j) * 5; });
    std::mt19937 gen(7);
    methods.assign(4, std::vector<int>(3));
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) {
            methods[i][j] = static_cast<int>(gen() % 3);
            velktest::setCellMethod(*grid, i, j, methods[i][j]);
        }
    return grid;
}

Loc locInCell(VelkSurfaceGridImp& grid, std::int32_t i, std::int32_t j, std::uint32_t triangle,
              Spot spot = Spot::kInside, std::uint32_t code = Loc::kNone, double x = 0, double y = 0, double z = 0)
{
    Cell cell;
    grid.cellAtIJ(cell, i, j);
    return Loc(x, y, z, &grid, cell, triangle, spot, code);
}

bool samePlanPoint(const KoGePoint3d& a, const KoGePoint3d& b)
{
    return std::fabs(a.x - b.x) < 1e-6 && std::fabs(a.y - b.y) < 1e-6;
}

std::string describe(const Loc& l)
{
    return "cell (" + std::to_string(l.cellI()) + ", " + std::to_string(l.cellJ()) + ") triangle " +
           std::to_string(l.triangle()) + " edge " + std::to_string(l.edge()) + " vertex " + std::to_string(l.vertex());
}

TEST(GridTriangleLoc, EveryEdgeSeenFromAcrossMapsBackAndRunsTheOtherWay)
{
    std::vector<std::vector<int>> methods;
    auto grid = mixedGrid(methods);
    int sides = 0;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            for (const std::uint32_t t : kIdsOfMethod[methods[i][j]])
                for (std::uint32_t k = 0; k < 3; ++k) {
                    const Loc edge = locInCell(*grid, i, j, t).getTriangleEdgeMidpointLoc(k);
                    SCOPED_TRACE(describe(edge));
                    const Loc across = edge.neighborLoc(true);
                    ASSERT_TRUE(across.isValid());
                    EXPECT_TRUE(across.isSameLocation(edge));
                    EXPECT_TRUE(edge.isSameLocation(across));
                    KoGePoint3d a, b, c, d;
                    ASSERT_TRUE(edge.getEdgePoints(&a, &b));
                    ASSERT_TRUE(across.getEdgePoints(&c, &d));
                    // An edge inside the lattice joins the same two points from both sides.
                    EXPECT_TRUE(samePlanPoint(a, d) && samePlanPoint(b, c));
                    const Loc back = across.neighborLoc(true);
                    EXPECT_EQ(std::make_tuple(back.cellI(), back.cellJ(), back.triangle(), back.edge()),
                              std::make_tuple(edge.cellI(), edge.cellJ(), edge.triangle(), edge.edge()));
                    // The third vertices lie on opposite sides of the shared edge.
                    const Loc far = edge.getOppositeVertexLocInNeighbor();
                    const bool inGrid =
                        across.cellI() >= 0 && across.cellI() < 4 && across.cellJ() >= 0 && across.cellJ() < 3;
                    if (!inGrid) {
                        EXPECT_FALSE(far.isValid()); // no visible triangle beyond the grid
                        ++sides;
                        continue;
                    }
                    ASSERT_TRUE(far.isValid());
                    KoGePoint3d p0, p1, p2;
                    edge.getTrianglePoints(&p0, &p1, &p2);
                    const KoGePoint3d own{(p0.x + p1.x + p2.x) / 3, (p0.y + p1.y + p2.y) / 3, 0};
                    const KoGePoint3d farPoint{far.getX(), far.getY(), 0};
                    EXPECT_LT(VelkGeUtils::triangleArea(a, b, own) * VelkGeUtils::triangleArea(a, b, farPoint), 0.0);
                }
    EXPECT_EQ(sides, 2 * (4 + 3)); // each border side once
}

// The triangles of the lattice with the node as a vertex, found cell by cell from the methods.
int trianglesAtNode(const std::vector<std::vector<int>>& methods, int ni, int nj)
{
    // Per method, the corners each triangle touches.
    static const std::vector<std::vector<int>> kCorners[3] = {
        {{0, 2, 3}, {0, 1, 2}}, {{0, 1, 3}, {1, 2, 3}}, {{0, 3}, {1, 2}, {2, 3}, {0, 1}}};
    int count = 0;
    for (const auto& [ci, cj, corner] :
         {std::tuple{ni, nj, 0}, std::tuple{ni - 1, nj, 1}, std::tuple{ni - 1, nj - 1, 2}, std::tuple{ni, nj - 1, 3}}) {
        const bool inGrid = ci >= 0 && ci < 4 && cj >= 0 && cj < 3;
        const int m = inGrid ? methods[ci][cj] : 2; // cells without records take method 2
        for (const std::vector<int>& t : kCorners[m])
            for (const int k : t) count += k == corner;
    }
    return count;
}

TEST(GridTriangleLoc, ATurnRoundAnyVertexVisitsEachTriangleAtItOnceAndReturns)
{
    std::vector<std::vector<int>> methods;
    auto grid = mixedGrid(methods);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            for (const std::uint32_t t : kIdsOfMethod[methods[i][j]])
                for (std::uint32_t k = 0; k < 3; ++k) {
                    const Loc corner = locInCell(*grid, i, j, t).getTriangleEdgeMidpointLoc(k).edgeStartLoc();
                    SCOPED_TRACE(describe(corner));
                    std::set<std::tuple<int, int, std::uint32_t>> seen{{corner.cellI(), corner.cellJ(), t}};
                    std::unique_ptr<VelkSurfaceTriangleLoc> turn = corner.getNextLocAroundPoint();
                    int steps = 1;
                    for (; turn && !turn->isEqual(corner) && steps < 20; ++steps) {
                        const auto& l = static_cast<const Loc&>(*turn);
                        EXPECT_TRUE(l.isSameLocation(corner));
                        EXPECT_TRUE(samePlanPoint(l.cellPoint(l.vertex()), corner.cellPoint(corner.vertex())));
                        EXPECT_TRUE(seen.insert({l.cellI(), l.cellJ(), l.triangle()}).second);
                        turn = turn->getNextLocAroundPoint();
                    }
                    ASSERT_TRUE(turn);
                    EXPECT_GE(steps, 4);
                    EXPECT_LE(steps, 8);
                    const int expected = corner.vertex() == Loc::kMidpoint
                                             ? 4
                                             : trianglesAtNode(methods, corner.cellI() + (corner.vertex() % 3 != 0),
                                                               corner.cellJ() + (corner.vertex() >= 2));
                    EXPECT_EQ(steps, expected);
                }
}

TEST(GridTriangleLoc, SameLocationAcrossTrianglesCellsAndNodes)
{
    auto grid = makeFilledGrid({0, 0, 1, 1, 0}, 0, 0, 10, 10, [](int i, int j) { return i + 2.0 * j; });
    velktest::setCellMethod(*grid, 5, 7, 0);
    struct Case {
        const char* name;
        Loc a, b;
        bool same;
    };
    const Case cases[] = {
        {"inside two triangles of one cell", locInCell(*grid, 5, 7, 3, Spot::kInside, Loc::kNone, 5.5, 7.5),
         locInCell(*grid, 5, 7, 2, Spot::kInside, Loc::kNone, 5.5, 7.5), true},
        {"inside two cells", locInCell(*grid, 5, 7, 3, Spot::kInside, Loc::kNone, 6, 7.5),
         locInCell(*grid, 6, 7, 7, Spot::kInside, Loc::kNone, 6, 7.5), false},
        {"side 1 and side 3 of the right neighbour", locInCell(*grid, 5, 7, 3, Spot::kOnEdge, 1, 6, 7.5),
         locInCell(*grid, 6, 7, 4, Spot::kOnEdge, 3, 6, 7.5), true},
        {"side 1 and side 3 of the left neighbour", locInCell(*grid, 5, 7, 3, Spot::kOnEdge, 1, 6, 7.5),
         locInCell(*grid, 4, 7, 4, Spot::kOnEdge, 3, 6, 7.5), false},
        {"side 1 and the diagonal", locInCell(*grid, 5, 7, 3, Spot::kOnEdge, 1, 6, 7.5),
         locInCell(*grid, 5, 7, 3, Spot::kOnEdge, 4, 6, 7.5), false},
        {"the same side apart", locInCell(*grid, 5, 7, 3, Spot::kOnEdge, 1, 6, 7.5),
         locInCell(*grid, 5, 7, 3, Spot::kOnEdge, 1, 6, 7.6), false},
        {"vertex 2 and vertex 0 up right", locInCell(*grid, 5, 7, 3, Spot::kAtVertex, 2, 1, 1),
         locInCell(*grid, 6, 8, 7, Spot::kAtVertex, 0, 9, 9), true},
        {"vertex 0 and vertex 1 on the left", locInCell(*grid, 5, 7, 3, Spot::kAtVertex, 0),
         locInCell(*grid, 4, 7, 7, Spot::kAtVertex, 1), true},
        {"vertex 0 and vertex 2 on the left", locInCell(*grid, 5, 7, 3, Spot::kAtVertex, 0),
         locInCell(*grid, 4, 7, 5, Spot::kAtVertex, 2), false},
        {"midpoints of two cells", locInCell(*grid, 5, 7, 5, Spot::kAtVertex, 4),
         locInCell(*grid, 6, 7, 4, Spot::kAtVertex, 4), false},
        {"a vertex and an edge", locInCell(*grid, 5, 7, 3, Spot::kAtVertex, 0, 5, 7),
         locInCell(*grid, 5, 7, 3, Spot::kOnEdge, 0, 5, 7), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a.isSameLocation(c.b), c.same);
        EXPECT_EQ(c.b.isSameLocation(c.a), c.same);
    }
}

TEST(GridTriangleLoc, NeighboursAcrossHiddenAndMissingCells)
{
    auto grid = makeFilledGrid({0, 0, 1, 1, 0}, 0, 0, 3, 3, [](int, int) { return 1.0; });
    velktest::setCellVisible(*grid, 1, 0, false);
    const Loc bottom = locInCell(*grid, 1, 1, 7, Spot::kOnEdge, 0, 1.5, 1);
    EXPECT_EQ(bottom.getNeighborLoc(false), nullptr);
    const auto hidden = bottom.getNeighborLoc(true);
    ASSERT_TRUE(hidden);
    EXPECT_EQ(static_cast<const Loc&>(*hidden).cellJ(), 0);
    // Below the grid no record exists: the method defaults to 2, whose side 2 is in triangle 6.
    const Loc lowest = locInCell(*grid, 1, 0, 3, Spot::kOnEdge, 0, 1.5, 0);
    const auto outside = lowest.getNeighborLoc(true);
    ASSERT_TRUE(outside);
    const auto& o = static_cast<const Loc&>(*outside);
    EXPECT_EQ(std::make_tuple(o.cellI(), o.cellJ(), o.triangle(), o.edge()), std::tuple(1, -1, 6u, 2u));
    EXPECT_FALSE(o.isTriangleVisible());
}

TEST(GridTriangleLoc, OperationsOfAnotherKindOfLocationAnswerEmpty)
{
    auto grid = makeFilledGrid({0, 0, 1, 1, 0}, 0, 0, 2, 2, [](int i, int j) { return i * j; });
    const Loc inside = locInCell(*grid, 0, 0, 7, Spot::kInside, Loc::kNone, 0.5, 0.2);
    const Loc onEdge = locInCell(*grid, 0, 0, 7, Spot::kOnEdge, 0, 0.5, 0);
    const Loc atVertex = locInCell(*grid, 0, 0, 7, Spot::kAtVertex, 1, 1, 0);
    // Codes that name no part of the triangle: side 2 and the midpoint of triangle 3's cell.
    const Loc foreignEdge = locInCell(*grid, 0, 0, 3, Spot::kOnEdge, 8, 0.75, 0.75);
    const Loc foreignVertex = locInCell(*grid, 0, 0, 3, Spot::kAtVertex, 4, 0.5, 0.5);
    KoGePoint3d a, b;
    for (const Loc* l : {&inside, &atVertex, &foreignEdge}) {
        EXPECT_FALSE(l->getEdgePoints(&a, &b));
        EXPECT_FALSE(l->getEdgeStartLoc());
        EXPECT_FALSE(l->getEdgeEndLoc());
        EXPECT_FALSE(l->getNeighborLoc(true));
        EXPECT_FALSE(l->getNextEdgeMidpointLoc().isValid());
    }
    for (const Loc* l : {&inside, &onEdge, &foreignVertex}) {
        EXPECT_FALSE(l->getEdgeMidpointLoc());
        EXPECT_FALSE(l->getNextLocAroundPoint());
    }
    EXPECT_FALSE(foreignEdge.getNextLocAlongDirection(1, 0));
    EXPECT_FALSE(foreignVertex.getNextLocAlongDirection(1, 0));
    EXPECT_FALSE(Loc().getNeighborLoc(true));
    EXPECT_FALSE(Loc().getTrianglePoints(&a, &a, &a));
}

TEST(GridTriangleLoc, EdgeMidpointOfTheMidpointVertex)
{
    auto grid = makeFilledGrid({0, 0, 2, 2, 0}, 0, 0, 1, 1, [](int i, int j) { return 4.0 * i + 8.0 * j; });
    const auto mid = locInCell(*grid, 0, 0, 4, Spot::kAtVertex, 4, 1, 1, 6).getEdgeMidpointLoc();
    ASSERT_TRUE(mid);
    const auto& m = static_cast<const Loc&>(*mid);
    EXPECT_EQ(m.edge(), 6u);
    EXPECT_FALSE(m.isAtPoint());
    EXPECT_DOUBLE_EQ(m.getX(), 0.5);
    EXPECT_DOUBLE_EQ(m.getY(), 0.5);
    EXPECT_DOUBLE_EQ(m.getZ(), 3.0); // halfway between corner 0 (z 0) and the midpoint (z 6)
}

TEST(GridTriangleLoc, LeavingATriangleAlongADirection)
{
    std::vector<std::vector<int>> methods;
    auto grid = mixedGrid(methods);
    std::mt19937 gen(11);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int n = 0; n < 400; ++n) {
        const int i = static_cast<int>(gen() % 4), j = static_cast<int>(gen() % 3);
        const std::vector<std::uint32_t>& ids = kIdsOfMethod[methods[i][j]];
        const std::uint32_t t = ids[gen() % ids.size()];
        Loc base = locInCell(*grid, i, j, t);
        KoGePoint3d p[3];
        base.getTrianglePoints(&p[0], &p[1], &p[2]);
        double w0 = unit(gen), w1 = unit(gen);
        if (w0 + w1 > 1) w0 = 1 - w0, w1 = 1 - w1;
        const double x = p[0].x + w0 * (p[1].x - p[0].x) + w1 * (p[2].x - p[0].x);
        const double y = p[0].y + w0 * (p[1].y - p[0].y) + w1 * (p[2].y - p[0].y);
        const double angle = unit(gen) * 6.283185307179586;
        const double dx = std::cos(angle), dy = std::sin(angle);
        const Loc from = locInCell(*grid, i, j, t, Spot::kInside, Loc::kNone, x, y, 0);
        const auto exit = from.getNextLocAlongDirection(dx, dy);
        ASSERT_TRUE(exit) << n;
        const auto& e = static_cast<const Loc&>(*exit);
        EXPECT_EQ(std::make_tuple(e.cellI(), e.cellJ(), e.triangle()), std::make_tuple(i, j, t));
        const double ex = e.getX() - x, ey = e.getY() - y;
        EXPECT_NEAR(ex * dy - ey * dx, 0.0, 1e-6) << n; // on the ray
        EXPECT_GT(ex * dx + ey * dy, 0.0) << n;         // ahead
        // On the exit edge, at the plane's elevation.
        KoGePoint3d a, b;
        if (e.isOnEdge()) {
            ASSERT_TRUE(e.getEdgePoints(&a, &b));
            const KoGePoint3d q{e.getX(), e.getY(), 0};
            EXPECT_NEAR(2 * VelkGeUtils::triangleArea(a, b, q) / std::hypot(b.x - a.x, b.y - a.y), 0.0, 1e-6);
        }
        const KoGeVector3d nrm = VelkGeUtils::getNormal(p[0], p[1], p[2]);
        const double planeZ = p[0].z - ((e.getX() - p[0].x) * nrm.x + (e.getY() - p[0].y) * nrm.y) / nrm.z;
        EXPECT_NEAR(e.getZ(), planeZ, 1e-6) << n;
    }
}

TEST(GridTriangleLoc, LeavingAlongAnEdgeOrAcrossAFlatTriangle)
{
    auto grid = makeFilledGrid({0, 0, 1, 1, 0}, 0, 0, 2, 1, [](int i, int j) { return i == 2 ? 5.0 : j; });
    // From vertex 0 of triangle 7 along its own edge 0 to vertex 1.
    const Loc v0 = locInCell(*grid, 0, 0, 7, Spot::kAtVertex, 0, 0, 0, 0);
    const auto far = v0.getNextLocAlongDirection(1, 0);
    ASSERT_TRUE(far);
    EXPECT_EQ(static_cast<const Loc&>(*far).vertex(), 1u);
    EXPECT_DOUBLE_EQ(far->getX(), 1.0);
    auto flat = makeFilledGrid({0, 0, 1, 1, 0}, 0, 0, 1, 1, [](int, int) { return 2.0; });
    for (const double angle : {0.0, 1.0, 2.5, 4.0})
        EXPECT_FALSE(locInCell(*flat, 0, 0, 5, Spot::kInside, Loc::kNone, 0.8, 0.5)
                         .getNextLocAlongDirection(std::cos(angle), std::sin(angle)));
}

TEST(GridTriangleLoc, LowMidHighKeepsTheTurnOfTheTriangle)
{
    // Cell (0, 0), method 0, triangle 3 (P0, P1, P2) with every order of three elevations.
    const double orders[6][3] = {{1, 2, 3}, {1, 3, 2}, {2, 1, 3}, {2, 3, 1}, {3, 1, 2}, {3, 2, 1}};
    for (const auto& z : orders) {
        auto grid = makeFilledGrid({0, 0, 1, 1, 0}, 0, 0, 1, 1, [&](int i, int j) {
            return i == 0 && j == 0 ? z[0] : i == 1 && j == 0 ? z[1] : i == 1 ? z[2] : 9.0;
        });
        velktest::setCellMethod(*grid, 0, 0, 0);
        const Loc loc = locInCell(*grid, 0, 0, 3);
        KoGePoint3d low, mid, high, p[3];
        bool ccw = false;
        std::uint32_t lowMid = 9, midHigh = 9;
        EXPECT_EQ(loc.getLowMidHighPoints(low, mid, high, ccw, lowMid, midHigh), lowMid);
        EXPECT_LE(low.z, mid.z);
        EXPECT_LE(mid.z, high.z);
        EXPECT_EQ(ccw, VelkGeUtils::triangleArea(low, mid, high) > 0);
        loc.getTrianglePoints(&p[0], &p[1], &p[2]);
        const auto joins = [&](std::uint32_t edge, const KoGePoint3d& u, const KoGePoint3d& v) {
            const KoGePoint3d &s = p[edge], &e = p[(edge + 1) % 3];
            return (samePlanPoint(s, u) && samePlanPoint(e, v)) || (samePlanPoint(s, v) && samePlanPoint(e, u));
        };
        EXPECT_TRUE(joins(lowMid, low, mid));
        EXPECT_TRUE(joins(midHigh, mid, high));
    }
}

TEST(GridTriangleLoc, ProcessedMarksNameTheGridPointAndLeaveTheRecords)
{
    auto grid = makeFilledGrid({0, 0, 1, 1, 0}, 0, 0, 2, 2, [](int i, int j) { return i + j; });
    const std::vector<unsigned char> before = velktest::gridInternals(*grid, 701);
    Loc corner = locInCell(*grid, 0, 0, 6, Spot::kAtVertex, 2);
    const Loc sameNode = locInCell(*grid, 1, 1, 7, Spot::kAtVertex, 0);
    Loc middle = locInCell(*grid, 0, 0, 4, Spot::kAtVertex, 4);
    const Loc otherMiddle = locInCell(*grid, 1, 1, 4, Spot::kAtVertex, 4);
    ASSERT_TRUE(grid->enableWrite(false));
    corner.setPointProcessedFlag(true);
    middle.setPointProcessedFlag(true);
    EXPECT_TRUE(sameNode.getPointProcessedFlag());
    EXPECT_TRUE(middle.getPointProcessedFlag());
    EXPECT_FALSE(otherMiddle.getPointProcessedFlag());
    EXPECT_FALSE(locInCell(*grid, 0, 0, 6, Spot::kOnEdge, 2).getPointProcessedFlag());
    // A node without a record (no block holds it) has no mark.
    Loc beyond = locInCell(*grid, -2, -2, 7, Spot::kAtVertex, 0);
    beyond.setPointProcessedFlag(true);
    EXPECT_FALSE(beyond.getPointProcessedFlag());
    ASSERT_TRUE(grid->enableWrite(true));
    EXPECT_EQ(velktest::gridInternals(*grid, 701), before);
    corner.setPointProcessedFlag(false);
    EXPECT_FALSE(sameNode.getPointProcessedFlag());
}

} // namespace
