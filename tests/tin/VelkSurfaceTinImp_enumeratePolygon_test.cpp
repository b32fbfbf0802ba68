/*
 * Checks the TIN's polygon enumerations for points, triangles, edges, contour bands and surface
 * points against answers worked out independently. A test builds a TIN from generated terrain,
 * passes a polygon and collecting callbacks to the enumeration, then compares what was collected
 * with brute-force oracles (winding number, border distance, exact segment tests, shared area) or
 * with a simpler enumeration. The void pointer handed over with a callback carries the test's own
 * container, so its type has to match the cast inside that callback. Positions too close to the
 * border to decide are mostly left out of the comparison. The tests share no state, and fixed
 * seeds make the random input repeatable.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "platform/math/VelkGeUtils.h"
#include "support/VelkGeometryOracles.h"
#include "support/VelkPolygonSideOracle.h"
#include "support/VelkTinBuiltFixtures.h"
#include "support/VelkTinHandleProbe.h"
#include "tin/VelkSurfaceTinImp.h"

namespace {

using velktest::PolygonSide;

// The cast is unchecked: the pointer given along with collect must be the address of a vector of
// uint32_t, or the write goes to the wrong kind of object.
std::vector<std::uint32_t>* asList(void* user)
{
    return static_cast<std::vector<std::uint32_t>*>(user);
}

// Returning true asks the enumeration to go on, so the list ends up with all reports in the order
// they came, repeats included.
bool collect(std::uint32_t index, void* user)
{
    asList(user)->push_back(index);
    return true;
}

// Ends an enumeration at its first report. The tests expect the enumeration itself to return false
// then, the same result as for a refused polygon. It ignores its user pointer, so null is fine
// there.
bool stopAtOnce(std::uint32_t, void*)
{
    return false;
}

// A multiset drops the order but keeps repeats, so an index reported twice counts 2 and fails a
// check for exactly 1. A plain set would hide that.
std::multiset<std::uint32_t> asSet(const std::vector<std::uint32_t>& list)
{
    return {list.begin(), list.end()};
}

// One polygon in three spellings that must select the same: open counter-clockwise, closed, and
// closed clockwise.
std::vector<KoArray<KoGePoint3d>> spellings(const KoArray<KoGePoint3d>& open)
{
    // The order of the result matters to callers that index it: 0 is the open ring, 1 repeats the
    // first point at the end, 2 is that closed ring reversed. The input must be non-empty because
    // its first point is read, and must run counter-clockwise for the last spelling to be
    // clockwise.
    KoArray<KoGePoint3d> closed = open;
    closed.append(KoGePoint3d(open.first()));
    KoArray<KoGePoint3d> clockwise = closed;
    VelkGeUtils::reversePolygon(clockwise);
    return {open, closed, clockwise};
}

// The flag selects both the terrain and the polygon, so fixtureTin and fixturePolygon have to
// branch on it the same way. Otherwise a polygon placed around 20, 20 for the lattice would be
// laid over the random terrain.
struct Fixture {
    const char* name;
    bool lattice;
};
const Fixture kFixtures[] = {{"random", false}, {"lattice", true}};

std::unique_ptr<VelkSurfaceTinImp> fixtureTin(const Fixture& f)
{
    return f.lattice ? buildDelaunayTin(latticeTerrainPoints(41)) : buildDelaunayTin(squareTerrainPoints(500, 21));
}

// The generator is created afresh from the seed, so a given fixture and seed yield the same
// polygon on each call. Tests use different seeds (4, 7, 9) to get different stars.
KoArray<KoGePoint3d> fixturePolygon(const Fixture& f, unsigned seed)
{
    std::mt19937 rng(seed);
    return f.lattice ? velktest::makeStarPolygon(rng, 11, {20.0, 20.0, 0.0}, 16)
                     : velktest::makeStarPolygon(rng, 11, {50.43, 48.77, 0.0}, 40);
}

TEST(TinEnumeratePolygon, PointsGoToTheSideTheirPositionsLieOnWithTheBorderInside)
{
    for (const Fixture& f : kFixtures) {
        SCOPED_TRACE(f.name);
        auto tin = fixtureTin(f);
        const KoArray<KoGePoint3d> polygon = fixturePolygon(f, 4);
        // The oracle visits each point index once and decides the side by position alone. Range
        // points are skipped because the mask 0xE used below does not ask for them.
        std::set<std::uint32_t> wantInside, wantOutside;
        for (std::uint32_t p = 0; p < tin->records().pointCount(); ++p) {
            if (tin->isRangePoint(p)) continue;
            const KoGePoint3d q = tin->getPoint3d(p);
            // The border test comes first since the winding number is not dependable for a point
            // lying on an edge. Anything within 1e-9 of the border counts as inside.
            const bool onBorder = velktest::distanceToBorder(q.x, q.y, polygon) <= 1e-9;
            (onBorder || velktest::windingNumber(q.x, q.y, polygon) != 0 ? wantInside : wantOutside).insert(p);
        }
        for (const KoArray<KoGePoint3d>& spelling : spellings(polygon)) {
            std::vector<std::uint32_t> inside, outside;
            ASSERT_TRUE(tin->enumPointsPolygon(spelling, collect, &inside, collect, &outside, 0xE));
            EXPECT_EQ(std::set<std::uint32_t>(inside.begin(), inside.end()), wantInside);
            EXPECT_EQ(std::set<std::uint32_t>(outside.begin(), outside.end()), wantOutside);
            // The sets above swallow repeats. Comparing the plain totals as well catches a point
            // that was reported twice or on both sides.
            EXPECT_EQ(inside.size() + outside.size(), wantInside.size() + wantOutside.size());
        }
        // Range points only with their own type; a side without callback is passed over.
        std::vector<std::uint32_t> range;
        // All four range points are expected on the outside, so a missing inside callback must not
        // keep the outside one from being served.
        ASSERT_TRUE(tin->enumPointsPolygon(polygon, nullptr, nullptr, collect, &range, 0x1));
        EXPECT_EQ(range.size(), 4u);
    }
}

TEST(TinEnumeratePolygon, PointsRefuseAPolygonThatIsNotSimpleAndStopWhenAsked)
{
    auto tin = buildDelaunayTin(squareTerrainPoints(100, 3));
    // The first and third edges cross at (35, 35). The point enumeration refuses such a ring
    // before reporting anything, whereas the triangle enumeration further down accepts a
    // self-crossing one.
    const KoArray<KoGePoint3d> bowTie = velktest::makePolygon({{10, 10, 0}, {60, 60, 0}, {60, 10, 0}, {10, 60, 0}});
    std::vector<std::uint32_t> seen;
    EXPECT_FALSE(tin->enumPointsPolygon(bowTie, collect, &seen, collect, &seen, 0xE));
    EXPECT_TRUE(seen.empty());
    const KoArray<KoGePoint3d> square = velktest::makePolygon({{10, 10, 0}, {60, 10, 0}, {60, 60, 0}, {10, 60, 0}});
    EXPECT_FALSE(tin->enumPointsPolygon(square, stopAtOnce, nullptr, stopAtOnce, nullptr, 0xE));
    // With no callback there is nothing to report, and that has to be settled before the polygon
    // is judged: the same bow tie that was refused above now yields true.
    EXPECT_TRUE(tin->enumPointsPolygon(bowTie, nullptr, nullptr, nullptr, nullptr, 0xE));
}

// The side of the first clipped piece of a triangle's first edge: that of its vertex 0, unless the
// vertex lies on the border (then none is expected).
int expectedFirstPieceSide(VelkSurfaceTinImp& tin, std::uint32_t tri, const KoArray<KoGePoint3d>& polygon)
{
    const KoGePoint3d v = tin.getPoint3d(tin.triangleRecord(tri)->m_points[0]);
    if (velktest::distanceToBorder(v.x, v.y, polygon) < 1e-6) return -1;
    // Any non-zero winding counts as inside, whatever its sign, so a clockwise ring and both lobes
    // of a bow tie are treated alike.
    return velktest::windingNumber(v.x, v.y, polygon) != 0 ? 1 : 0;
}

TEST(TinEnumeratePolygon, TrianglesGoOnceToTheSideOfTheirFirstPieceOrCentroid)
{
    // The first and third edges cross at (31.5, 31.5). The left lobe winds counter-clockwise with
    // area 315 and the right one clockwise with area 1715, so the windings are +1 and -1 and the
    // signed area is -1400, not zero. Both lobes are inside by the non-zero rule.
    const KoArray<KoGePoint3d> bowTie =
        velktest::makePolygon({{10.5, 10.5, 0}, {80.5, 80.5, 0}, {80.5, 10.5, 0}, {10.5, 40.5, 0}});
    for (const Fixture& f : kFixtures) {
        for (const bool selfCrossing : {false, true}) {
            SCOPED_TRACE(testing::Message() << f.name << (selfCrossing ? ", bow tie" : ", star"));
            auto tin = fixtureTin(f);
            const KoArray<KoGePoint3d> polygon = selfCrossing ? bowTie : fixturePolygon(f, 7);
            std::vector<std::uint32_t> inside, outside, centroidInside, centroidOutside;
            // The last argument chooses the rule: false assigns a triangle by the first clipped
            // piece of its first edge, true by its centroid. A crossed triangle can therefore land
            // on different sides in the two runs.
            ASSERT_TRUE(tin->enumTrianglesPolygon(polygon, collect, &inside, collect, &outside, false));
            ASSERT_TRUE(tin->enumTrianglesPolygon(polygon, collect, &centroidInside, collect, &centroidOutside, true));
            const std::multiset<std::uint32_t> in = asSet(inside), out = asSet(outside);
            const std::multiset<std::uint32_t> cIn = asSet(centroidInside), cOut = asSet(centroidOutside);
            const auto sides = velktest::classifyTinTriangles(*tin, polygon, 1e-6);
            for (std::uint32_t tri = 0; tri < sides.size(); ++tri) {
                const bool visible = tin->isInNetwork(tri) && !tin->getDeletedFlag(tri);
                // The sum over both sides must be exactly 1 for a visible triangle, which rules
                // out omissions, repeats and double assignment. Hidden triangles and those outside
                // the network must not appear at all.
                EXPECT_EQ(in.count(tri) + out.count(tri), visible ? 1u : 0u) << tri;
                EXPECT_EQ(cIn.count(tri) + cOut.count(tri), visible ? 1u : 0u) << tri;
                if (!visible) continue;
                const int first = expectedFirstPieceSide(*tin, tri, polygon);
                if (first >= 0) {
                    // Checking the inside count is enough. The sum is already known to be 1, so a
                    // 0 here means the triangle went outside.
                    EXPECT_EQ(in.count(tri), static_cast<std::size_t>(first)) << tri;
                }
                const KoGePoint3d c = tin->getCentroid(tri);
                if (velktest::distanceToBorder(c.x, c.y, polygon) > 1e-6) {
                    EXPECT_EQ(cIn.count(tri), velktest::windingNumber(c.x, c.y, polygon) != 0 ? 1u : 0u) << tri;
                }
            }
            // With one callback only, a crossed triangle reaches it; one wholly on the other side does not.
            std::vector<std::uint32_t> outsideOnly;
            ASSERT_TRUE(tin->enumTrianglesPolygon(polygon, nullptr, nullptr, collect, &outsideOnly, false));
            const std::multiset<std::uint32_t> onlyOut = asSet(outsideOnly);
            for (std::uint32_t tri = 0; tri < sides.size(); ++tri) {
                if (!tin->isInNetwork(tri) || tin->getDeletedFlag(tri)) continue;
                if (sides[tri] == PolygonSide::kCrossed || sides[tri] == PolygonSide::kOutside) {
                    EXPECT_EQ(onlyOut.count(tri), 1u) << tri;
                }
                if (sides[tri] == PolygonSide::kInside) {
                    EXPECT_EQ(onlyOut.count(tri), 0u) << tri;
                }
            }
        }
    }
}

TEST(TinEnumeratePolygon, TrianglesStopOnFalseAndRefuseAPolygonWithoutArea)
{
    auto tin = buildDelaunayTin(squareTerrainPoints(100, 3));
    // Three collinear points enclose nothing, so the triangle enumeration has no side to assign
    // and refuses the ring. As with points, the call without callbacks below still succeeds on it.
    const KoArray<KoGePoint3d> line = velktest::makePolygon({{10, 10, 0}, {60, 60, 0}, {30, 30, 0}});
    std::vector<std::uint32_t> seen;
    EXPECT_FALSE(tin->enumTrianglesPolygon(line, collect, &seen, collect, &seen, false));
    EXPECT_TRUE(seen.empty());
    const KoArray<KoGePoint3d> square = velktest::makePolygon({{10, 10, 0}, {60, 10, 0}, {60, 60, 0}, {10, 60, 0}});
    EXPECT_FALSE(tin->enumTrianglesPolygon(square, stopAtOnce, nullptr, stopAtOnce, nullptr, false));
    EXPECT_TRUE(tin->enumTrianglesPolygon(line, nullptr, nullptr, nullptr, nullptr, false));
}

TEST(TinEnumeratePolygon, TrianglesInOrOnAPolygonAreTheInsideOnesAndThoseItMeets)
{
    for (const Fixture& f : kFixtures) {
        SCOPED_TRACE(f.name);
        VelkTinHandleProbe handle(L"", nullptr, true);
        auto built = fixtureTin(f);
        // The assignment copies the built TIN into the one the handle works on. The direct calls
        // on tin and the calls through the handle then see the same triangles with the same
        // indices.
        handle.live() = *built;
        VelkSurfaceTinImp& tin = handle.live();
        const KoArray<KoGePoint3d> polygon = fixturePolygon(f, 9);
        // The wide tolerance of 1e-3 sorts doubtful triangles into kAmbiguous, which the loop
        // below skips, so the exact counts are demanded just where the side is beyond dispute.
        const auto sides = velktest::classifyTinTriangles(tin, polygon, 1e-3);
        std::vector<std::multiset<std::uint32_t>> withoutMet, withMet;
        for (const KoArray<KoGePoint3d>& spelling : spellings(polygon)) {
            std::vector<std::uint32_t> in, inOrOn;
            ASSERT_TRUE(handle.enumTrianglesInOrOnPolygon(spelling, collect, &in, false));
            ASSERT_TRUE(handle.enumTrianglesInOrOnPolygon(spelling, collect, &inOrOn, true));
            withoutMet.push_back(asSet(in));
            withMet.push_back(asSet(inOrOn));
        }
        EXPECT_EQ(withoutMet[0], withoutMet[1]);
        EXPECT_EQ(withoutMet[0], withoutMet[2]);
        EXPECT_EQ(withMet[0], withMet[1]);
        EXPECT_EQ(withMet[0], withMet[2]);
        for (std::uint32_t tri = 0; tri < sides.size(); ++tri) {
            if (sides[tri] == PolygonSide::kAmbiguous) continue;
            // Without the flag a crossed triangle is left out as well; with it, crossed and inside
            // triangles must each appear once.
            EXPECT_EQ(withoutMet[0].count(tri), sides[tri] == PolygonSide::kInside ? 1u : 0u) << tri;
            if (sides[tri] != PolygonSide::kOutside) {
                EXPECT_EQ(withMet[0].count(tri), 1u) << tri;
            }
            // What the walk meets beyond the polygon lies right beside its border.
            if (withMet[0].count(tri) && sides[tri] == PolygonSide::kOutside) {
                // A triangle classed as outside may still be reported when it touches the border.
                // The smallest corner distance has to be under 1e-9, so at least one corner must
                // lie practically on the border.
                KoGePoint3d c[3];
                tin.getPoints(tri, c);
                double nearest = INFINITY;
                for (const KoGePoint3d& p : c) nearest = std::min(nearest, velktest::distanceToBorder(p.x, p.y, polygon));
                EXPECT_LT(nearest, 1e-9) << tri;
            }
        }
    }
}

TEST(TinEnumeratePolygon, APolygonAroundTheTinReportsEveryTriangleWithoutARangePoint)
{
    VelkTinHandleProbe handle(L"", nullptr, true);
    handle.live() = *buildDelaunayTin(squareTerrainPoints(200, 5));
    const KoArray<KoGePoint3d> around =
        velktest::makePolygon({{-900, -900, 0}, {900, -900, 0}, {900, 900, 0}, {-900, 900, 0}});
    std::vector<std::uint32_t> all;
    ASSERT_TRUE(handle.enumTrianglesInOrOnPolygon(around, collect, &all, true));
    std::vector<std::uint32_t> want;
    // Passing false leaves out the triangles that use a range point, while true, used in a later
    // test, gives the whole network. This supplies the expected list without any polygon being
    // involved.
    ASSERT_TRUE(handle.live().enumTriangles(collect, &want, false));
    EXPECT_EQ(asSet(all), asSet(want));
    EXPECT_FALSE(handle.enumTrianglesInOrOnPolygon(around, stopAtOnce, nullptr, true));
}

// Holds one report of the corner form, which carries no triangle index. Entry e of border belongs
// to edge e in the numbering getNeighborTriangleFromEdge uses.
struct InOrOnTriangle {
    KoArray<KoGePoint3d> corners;
    bool border[3];
};

bool collectCorners(KoArray<KoGePoint3d>& corners, bool b0, bool b1, bool b2, void* user)
{
    static_cast<std::vector<InOrOnTriangle>*>(user)->push_back({corners, {b0, b1, b2}});
    return true;
}

TEST(TinEnumeratePolygon, TheCornerFormSkipsHiddenTrianglesAndTellsTheirBorderEdges)
{
    VelkTinHandleProbe handle(L"", nullptr, true);
    handle.live() = *buildDelaunayTin(latticeTerrainPoints(21));
    VelkSurfaceTinImp& tin = handle.live();
    // A hidden hole at (10.4, 10.3) inside the polygon.
    const std::uint32_t hole = findVisibleTriangleBruteForce(tin, 10.4, 10.3);
    // Hiding keeps the triangle in the network, which is why the index form still returns it and
    // the corner form does not.
    tin.setDeletedFlag(hole, true);
    const KoArray<KoGePoint3d> polygon = velktest::makePolygon({{4.5, 4.5, 0}, {16.5, 4.5, 0}, {16.5, 16.5, 0}, {4.5, 16.5, 0}});
    std::vector<InOrOnTriangle> reported;
    ASSERT_TRUE(handle.enumTrianglesInOrOnPolygon(polygon, collectCorners, &reported, true));
    std::vector<std::uint32_t> indices;
    ASSERT_TRUE(handle.enumTrianglesInOrOnPolygon(polygon, collect, &indices, true));
    std::size_t visible = 0;
    // The index list serves as the reference: its entries without the deleted flag are what the
    // corner form should report. The one extra entry is the hole.
    for (const std::uint32_t tri : indices) visible += !tin.getDeletedFlag(tri);
    EXPECT_EQ(reported.size(), visible);
    EXPECT_EQ(indices.size(), visible + 1);
    int besideHole = 0;
    for (const InOrOnTriangle& t : reported) {
        ASSERT_EQ(t.corners.length(), 3);
        // The index is recovered from the mean of the three corners. That point is strictly inside
        // the triangle, so the search cannot hit a neighbour sharing an edge or corner.
        const std::uint32_t tri = findVisibleTriangleBruteForce(tin, (t.corners[0].x + t.corners[1].x + t.corners[2].x) / 3,
                                                                 (t.corners[0].y + t.corners[1].y + t.corners[2].y) / 3);
        for (std::uint32_t e = 0; e < 3; ++e) {
            const std::uint32_t nb = tin.getNeighborTriangleFromEdge(tri, e);
            // An edge is a border edge if nothing lies behind it or if what lies there is hidden.
            // The sides of a hole are thus flagged just like the outer rim.
            EXPECT_EQ(t.border[e], nb == kNoIndex || tin.getDeletedFlag(nb));
            besideHole += nb == hole;
        }
    }
    // The hole has three edges with one visible neighbour behind each, and all three neighbours
    // must have been reported. This also proves that the flag was tested beside a hidden triangle.
    EXPECT_EQ(besideHole, 3);
}

// Pieces of one edge of one triangle, by side and partial flag.
struct EdgeReports {
    std::map<std::pair<std::uint32_t, std::uint32_t>, int> whole, partial;
};

bool collectEdge(std::uint32_t tri, VelkSurfaceTinImp::Edge edge, void* user, bool partial)
{
    auto& r = *static_cast<EdgeReports*>(user);
    // Indexing a map creates a missing entry with 0, so the count starts correctly, and the test
    // can later read an edge that was never reported and get 0.
    ++(partial ? r.partial : r.whole)[{tri, edge}];
    return true;
}

// Where the edge a-b lies against the polygon: 1 inside, 0 outside, 2 cut, -1 near the border.
int edgeSide(const KoGePoint3d& a, const KoGePoint3d& b, const KoArray<KoGePoint3d>& polygon)
{
    const int n = polygon.length();
    for (const KoGePoint3d& p : {a, b})
        if (velktest::distanceToBorder(p.x, p.y, polygon) < 1e-6) return -1;
    // A polygon vertex on the edge may only touch it.
    const KoArray<KoGePoint3d> edge = velktest::makePolygon({a, b});
    // The two-point ring stands for the segment a-b, so its border distance is the distance to the
    // edge. A polygon corner that near could either touch or cut, hence no answer.
    for (const KoGePoint3d& v : polygon)
        if (velktest::distanceToBorder(v.x, v.y, edge) < 1e-6) return -1;
    // The modulo adds the closing edge from the last vertex back to the first. The segment test
    // needs integer coordinates, which the caller provides by doubling.
    for (int k = 0; k < n; ++k)
        if (velktest::integerSegmentsMeet(polygon[k], polygon[(k + 1) % n], a, b)) return 2;
    // No polygon edge meets a-b here, so the whole edge lies on one side and its start point
    // decides which.
    return velktest::windingNumber(a.x, a.y, polygon) != 0 ? 1 : 0;
}

TEST(TinEnumeratePolygon, EdgesAreReportedWholeOnTheirSideAndCutOnesByPiecesWhenAsked)
{
    // Integer positions, the polygon at half units: the exact segment test decides every edge.
    auto tin = buildDelaunayTin(latticeTerrainPoints(31));
    const KoArray<KoGePoint3d> polygon =
        velktest::makePolygon({{5.5, 6.5, 0}, {22.5, 4.5, 0}, {14.5, 12.5, 0}, {24.5, 24.5, 0}, {6.5, 20.5, 0}});
    // Doubling turns half units into integers without rounding: (5.5, 6.5) becomes (11, 13). The
    // edge ends are doubled too, so the relative position is unchanged.
    KoArray<KoGePoint3d> doubled;
    for (const KoGePoint3d& p : polygon) doubled.append({2 * p.x, 2 * p.y, 0});
    for (const bool reportPartial : {false, true}) {
        SCOPED_TRACE(reportPartial ? "partial" : "whole only");
        EdgeReports in, out;
        ASSERT_TRUE(tin->enumEdgesPolygon(polygon, collectEdge, &in, collectEdge, &out, reportPartial));
        const auto sides = velktest::classifyTinTriangles(*tin, polygon, 1e-3);
        for (std::uint32_t tri = 0; tri < sides.size(); ++tri) {
            if (!tin->isInNetwork(tri) || sides[tri] == PolygonSide::kAmbiguous) continue;
            const bool crossed = sides[tri] == PolygonSide::kCrossed;
            for (std::uint32_t e = 0; e < 3; ++e) {
                KoGePoint3d a, b;
                tin->endPointsOfEdge(tri, e, a, b);
                // An uncrossed triangle passes its own side on to all three edges. In a crossed
                // one some edges may still be whole, so they are examined one by one.
                const int side =
                    crossed ? edgeSide({2 * a.x, 2 * a.y, 0}, {2 * b.x, 2 * b.y, 0}, doubled) : (sides[tri] == PolygonSide::kInside);
                const std::pair<std::uint32_t, std::uint32_t> key{tri, e};
                if (side == -1) continue;
                // A cut edge has side 2 and so must not be reported whole on either side, whether
                // pieces are wanted or not.
                EXPECT_EQ(in.whole[key], side == 1 ? 1 : 0) << tri << " " << e;
                EXPECT_EQ(out.whole[key], side == 0 ? 1 : 0) << tri << " " << e;
                const int pieces = side == 2 && reportPartial ? 1 : 0;
                // A cut edge must leave at least one piece on each side. The comparison is not for
                // equality because an edge that enters and leaves the polygon has two outside
                // pieces and one inside.
                EXPECT_EQ(in.partial[key] >= pieces && out.partial[key] >= pieces, true) << tri << " " << e;
                if (side != 2) {
                    EXPECT_EQ(in.partial[key] + out.partial[key], 0) << tri << " " << e;
                }
                if (!reportPartial) {
                    EXPECT_EQ(in.partial[key] + out.partial[key], 0) << tri << " " << e;
                }
            }
        }
    }
}

TEST(TinEnumeratePolygon, TrianglesOutsidePolygonsShareNoAreaWithAnyOrHaveTheirCentroidOutside)
{
    auto tin = buildDelaunayTin(squareTerrainPoints(400, 13));
    std::mt19937 rng(2);
    KoArray<KoGePoint3d> star = velktest::makeStarPolygon(rng, 9, {30.37, 60.21, 0}, 25);
    // Small enough to lie inside one triangle: its triangle shares area with it, its centroid may not.
    KoArray<KoGePoint3d> speck = velktest::makePolygon({{70.001, 30.001, 0}, {70.003, 30.001, 0}, {70.002, 30.003, 0}});
    KoArray<KoGePoint3d> noArea = velktest::makePolygon({{0, 0, 0}, {1, 1, 0}, {2, 2, 0}});
    // The list holds bare addresses, so the arrays must outlive the calls. The null entry and the
    // ring without area are passed over and must not make the call fail.
    KoArray<void*> polygons;
    polygons.append(&star);
    polygons.append(nullptr);
    polygons.append(&noArea);
    polygons.append(&speck);
    std::vector<std::uint32_t> byArea, byCentroid;
    ASSERT_TRUE(tin->enumTrianglesOutsidePolygons(polygons, collect, &byArea, false));
    ASSERT_TRUE(tin->enumTrianglesOutsidePolygons(polygons, collect, &byCentroid, true));
    const std::multiset<std::uint32_t> area = asSet(byArea), centroid = asSet(byCentroid);
    // The probe point lies within the speck, so this is the triangle that must vanish from the
    // area result even though the speck covers just 2e-6 square units.
    const std::uint32_t speckTriangle = findVisibleTriangleBruteForce(*tin, 70.002, 30.002);
    EXPECT_EQ(area.count(speckTriangle), 0u);
    int outside = 0;
    for (std::uint32_t tri = 0; tri < tin->records().triangleCount(); ++tri) {
        if (!tin->isInNetwork(tri)) continue;
        KoGePoint3d c[3];
        tin->getPoints(tri, c);
        const double shared = velktest::triangleIntersectionArea(c[0], c[1], c[2], star) +
                              velktest::triangleIntersectionArea(c[0], c[1], c[2], speck);
        // Shared areas above zero but up to 1e-9 may be rounding noise and are left undecided. The
        // speck's 2e-6 is well above that, so it still counts as real overlap.
        if (shared == 0.0 || shared > 1e-9) {
            EXPECT_EQ(area.count(tri), shared == 0.0 ? 1u : 0u) << tri;
            outside += shared == 0.0;
        }
        const KoGePoint3d m = tin->getCentroid(tri);
        const bool inAny = velktest::windingNumber(m.x, m.y, star) != 0 || velktest::windingNumber(m.x, m.y, speck) != 0;
        EXPECT_EQ(centroid.count(tri), inAny ? 0u : 1u) << tri;
    }
    // Guards against an empty comparison: the polygons must leave a good number of triangles
    // wholly outside.
    EXPECT_GT(outside, 100);
    EXPECT_FALSE(tin->enumTrianglesOutsidePolygons(polygons, stopAtOnce, nullptr, false));
}

TEST(TinEnumeratePolygon, TrianglesOutsideNoUsablePolygonAreEveryTriangleInTheNetwork)
{
    auto tin = buildDelaunayTin(squareTerrainPoints(100, 6));
    std::vector<std::uint32_t> want;
    ASSERT_TRUE(tin->enumTriangles(collect, &want, true));
    KoArray<KoGePoint3d> noArea = velktest::makePolygon({{0, 0, 0}, {1, 1, 0}});
    KoArray<void*> none, invalid;
    invalid.append(&noArea);
    // An empty list and a list with nothing usable must behave the same in both modes: no triangle
    // is excluded.
    for (const bool centroidMode : {false, true})
        for (const KoArray<void*>* list : {&none, &invalid}) {
            std::vector<std::uint32_t> got;
            ASSERT_TRUE(tin->enumTrianglesOutsidePolygons(*list, collect, &got, centroidMode));
            EXPECT_EQ(asSet(got), asSet(want));
        }
}

// Adds up the area of the band pieces in the double behind user, which the caller must have set to
// zero. The final argument is not needed for a sum.
bool collectBandArea(const KoArray<KoGePoint3d>& polygon, void* user, int)
{
    *static_cast<double*>(user) += VelkGeUtils::polygonArea(polygon, false);
    return true;
}

double visibleArea(VelkSurfaceTinImp& tin, const std::vector<std::uint32_t>& triangles)
{
    double sum = 0.0;
    for (const std::uint32_t tri : triangles) {
        KoGePoint3d c[3];
        tin.getPoints(tri, c);
        sum += VelkGeUtils::triangleArea(c[0], c[1], c[2]);
    }
    return sum;
}

TEST(TinEnumeratePolygon, ContourBandsOfAPolygonCoverTheWholeTrianglesOfTheChosenSide)
{
    VelkTinHandleProbe handle(L"", nullptr, true);
    handle.live() = *buildDelaunayTin(squareTerrainPoints(300, 7));
    VelkSurfaceTinImp& tin = handle.live();
    std::mt19937 rng(5);
    const KoArray<KoGePoint3d> polygon = velktest::makeStarPolygon(rng, 9, {50.3, 50.2, 0}, 30);
    // The bands meet at 50 without overlapping. Together they have to take in the full height
    // range of the terrain, or the summed pieces would fall short of the whole triangles.
    std::vector<std::pair<double, double>> bands = {{0.0, 50.0}, {50.0, 100.0}};
    std::vector<std::uint32_t> inside, outside;
    // Each side is asked for in a call of its own, so a crossed triangle shows up in both lists.
    // The expected areas therefore contain crossed triangles in full and overlap each other.
    ASSERT_TRUE(tin.enumTrianglesPolygon(polygon, collect, &inside, nullptr, nullptr, false));
    ASSERT_TRUE(tin.enumTrianglesPolygon(polygon, nullptr, nullptr, collect, &outside, false));
    double insideArea = 0.0, outsideArea = 0.0, unused = 0.0;
    ASSERT_TRUE(handle.enumContourBandsPolygon(polygon, collectBandArea, &insideArea, nullptr, nullptr, bands, false));
    EXPECT_NEAR(insideArea, visibleArea(tin, inside), 1e-6);
    // When both callbacks are given, the outside one alone is served: the inside sum stays exactly
    // 0 and the outside sum equals that of the outside-only triangle list.
    ASSERT_TRUE(handle.enumContourBandsPolygon(polygon, collectBandArea, &unused, collectBandArea, &outsideArea, bands,
                                               false));
    EXPECT_EQ(unused, 0.0);
    EXPECT_NEAR(outsideArea, visibleArea(tin, outside), 1e-6);
    EXPECT_TRUE(handle.enumContourBandsPolygon(polygon, nullptr, nullptr, nullptr, nullptr, bands, false));
}

// Keeps the first corner of each triangle, which is enough to count the reports and to match them
// with vertex 0 of the triangle record.
bool collectCornerTriples(KoArray<KoGePoint3d>& corners, void* user)
{
    static_cast<std::vector<KoGePoint3d>*>(user)->push_back(corners[0]);
    return true;
}

TEST(TinEnumeratePolygon, TheSurfaceSlotHandsTheCornersOfTheTrianglesReachingTheSide)
{
    VelkTinHandleProbe handle(L"", nullptr, true);
    handle.live() = *buildDelaunayTin(squareTerrainPoints(200, 8));
    std::mt19937 rng(6);
    const KoArray<KoGePoint3d> polygon = velktest::makeStarPolygon(rng, 9, {50.3, 50.2, 0}, 30);
    std::vector<KoGePoint3d> insideCorners, outsideCorners;
    // The last argument picks the side here, true for inside and false for outside, in place of
    // two separate callbacks.
    ASSERT_TRUE(handle.enumTrianglesPolygon(polygon, collectCornerTriples, &insideCorners, true));
    ASSERT_TRUE(handle.enumTrianglesPolygon(polygon, collectCornerTriples, &outsideCorners, false));
    std::vector<std::uint32_t> inside, outside;
    ASSERT_TRUE(handle.live().enumTrianglesPolygon(polygon, collect, &inside, nullptr, nullptr, false));
    ASSERT_TRUE(handle.live().enumTrianglesPolygon(polygon, nullptr, nullptr, collect, &outside, false));
    ASSERT_EQ(insideCorners.size(), inside.size());
    ASSERT_EQ(outsideCorners.size(), outside.size());
    // Comparing position by position also fixes the order: the slot must report triangles in the
    // sequence of the index enumeration and start with the record's vertex 0.
    for (std::size_t k = 0; k < inside.size(); ++k)
        EXPECT_EQ(insideCorners[k], handle.live().getPoint3d(handle.live().triangleRecord(inside[k])->m_points[0]));
}

bool collectSurfacePoint(VelkSurfacePoint& point, void* user)
{
    static_cast<std::vector<KoGePoint3d>*>(user)->push_back({point.getX(), point.getY(), point.getZ()});
    return true;
}

TEST(TinEnumeratePolygon, SurfacePointsOfAPolygonAreItsLivePointsWithoutTheRangePoints)
{
    VelkTinHandleProbe handle(L"", nullptr, true);
    handle.live() = *buildDelaunayTin(squareTerrainPoints(200, 12));
    // The rectangle reaches far past the terrain except at x = 30.5, so this one edge separates
    // the points, and a plain x comparison can confirm the inside list.
    KoArray<KoGePoint3d> polygon = velktest::makePolygon({{-150, -150, 0}, {30.5, -150, 0}, {30.5, 250, 0}, {-150, 250, 0}});
    std::vector<KoGePoint3d> inside, outside;
    ASSERT_TRUE(handle.enumSurfacePointsPolygon(polygon, collectSurfacePoint, &inside, collectSurfacePoint, &outside));
    std::vector<std::uint32_t> wantInside, wantOutside;
    // The mask has every bit but the lowest, the one that selected range points in the first test.
    // All other point types are thus expected from the surface form.
    ASSERT_TRUE(handle.live().enumPointsPolygon(polygon, collect, &wantInside, collect, &wantOutside, 0xFFFFFFFE));
    ASSERT_EQ(inside.size(), wantInside.size());
    ASSERT_EQ(outside.size(), wantOutside.size());
    for (std::size_t k = 0; k < inside.size(); ++k) EXPECT_EQ(inside[k], handle.live().getPoint3d(wantInside[k]));
    for (const KoGePoint3d& p : inside) EXPECT_LT(p.x, 30.5);
    EXPECT_GT(inside.size(), 20u);
}

// Host polygons with coordinates no walk can follow (not finite, or beyond the TIN's coordinate
// limit) are refused, or meet nothing.
TEST(TinEnumeratePolygon, PolygonsWithCoordinatesThatAreNotFiniteOrHugeAreRefused)
{
    VelkTinHandleProbe handle(L"", nullptr, true);
    handle.live() = *buildDelaunayTin(squareTerrainPoints(100, 14));
    VelkSurfaceTinImp& tin = handle.live();
    // One ring for each kind of bad coordinate: not a number, infinite, finite but overflowing
    // when two are multiplied (1e300 squared exceeds a double), and merely too large. At 2e15 a
    // product is about 4e30 and still finite, so a check for finite results alone would let that
    // ring through.
    const std::vector<std::vector<KoGePoint3d>> rings = {
        {{10, 10, 0}, {NAN, 10, 0}, {60, 60, 0}},
        {{10, 10, 0}, {60, 10, 0}, {60, INFINITY, 0}},
        {{10, 10, 0}, {1e300, 10, 0}, {10, 1e300, 0}},
        {{10, 10, 0}, {2e15, 10, 0}, {10, 2e15, 0}},
    };
    for (const auto& ring : rings) {
        KoArray<KoGePoint3d> polygon = velktest::makePolygon(ring);
        std::vector<std::uint32_t> seen;
        EXPECT_FALSE(tin.enumPointsPolygon(polygon, collect, &seen, collect, &seen, 0xE));
        EXPECT_FALSE(tin.enumTrianglesPolygon(polygon, collect, &seen, collect, &seen, false));
        EdgeReports edges;
        EXPECT_FALSE(tin.enumEdgesPolygon(polygon, collectEdge, &edges, collectEdge, &edges, true));
        EXPECT_FALSE(handle.enumTrianglesInOrOnPolygon(polygon, collect, &seen, true));
        EXPECT_TRUE(seen.empty());
        // Adding such a ring as a boundary fails with a status of its own instead of false. The
        // next ring is tried on the same TIN.
        EXPECT_EQ(tin.addBoundary(polygon, VelkSurface::kHideInside, true), VelkSurfaceStatus::kInvalidBoundary);
    }
}

} // namespace
