/*
 * Exercises the plane and space geometry helpers: areas, orientation, containment, slopes,
 * distances, clipping and intersections. Fixed shapes with answers that can be worked out by hand
 * cover the edge cases, while random shapes are compared with a slower independent check, such as
 * a winding number, a test of all edge pairs or dense sampling. Many shapes are shifted far from
 * the origin, so that a formula that loses digits on large coordinates shows up. The random
 * generators have fixed seeds, so a failing round comes back on the next run.
 */
#include "platform/math/VelkGeUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "platform/math/VelkGeArc2d.h"
#include "platform/math/VelkGeLine2d.h"
#include "platform/math/VelkPreciseMath.h"
#include "support/VelkGeometryOracles.h"

using velktest::makePolygon;

namespace {
// A product of two coordinates of this size is about 2e12, where neighbouring doubles are about
// 0.00024 apart. Raw products therefore cannot resolve the 1e-8 tolerances used below; differences
// between nearby points can.
const KoGePoint3d kOffset(1e6, -2e6, 0.0);
KoGePoint3d shifted(double x, double y, double z = 0.0)
{
    return {kOffset.x + x, kOffset.y + y, z};
}
} // namespace

TEST(VelkGeUtils, AreaDirectionAndClosure)
{
    // 4 x 3 rectangle, counter-clockwise, closed, far from the origin.
    auto rect = makePolygon({shifted(0, 0), shifted(4, 0), shifted(4, 3), shifted(0, 3), shifted(0, 0)});
    // With true the area is signed, positive for counter-clockwise; with false it is the plain
    // size, as the -12 and 12 below show.
    EXPECT_DOUBLE_EQ(VelkGeUtils::polygonArea(rect, true), 12.0);
    EXPECT_TRUE(VelkGeUtils::isPolygonClosed(rect));
    // Here true asks for clockwise order, so the counter-clockwise rectangle is turned round and
    // its signed area changes sign.
    VelkGeUtils::setPolygonDirection(rect, true);
    EXPECT_DOUBLE_EQ(VelkGeUtils::polygonArea(rect, true), -12.0);
    EXPECT_DOUBLE_EQ(VelkGeUtils::polygonArea(rect, false), 12.0);
    VelkGeUtils::setPolygonDirection(rect, false);
    EXPECT_DOUBLE_EQ(VelkGeUtils::polygonArea(rect, true), 12.0);
    EXPECT_DOUBLE_EQ(VelkGeUtils::triangleArea(shifted(0, 0), shifted(4, 0), shifted(0, 3)), 6.0);
    // Without the repeated first vertex the polygon counts as open, yet its area stays 12: the
    // edge from the last vertex back to the first is implied.
    rect.removeLast();
    EXPECT_FALSE(VelkGeUtils::isPolygonClosed(rect));
    EXPECT_DOUBLE_EQ(VelkGeUtils::polygonArea(rect, true), 12.0);
}

TEST(VelkGeUtils, PointInPolygonAgreesWithWindingNumberAwayFromTheBorder)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 20; ++round) {
        const auto polygon = velktest::makeStarPolygon(rng, 5 + round * 3, kOffset, 1000);
        std::uniform_real_distribution<double> coord(-1100.0, 1100.0);
        for (int k = 0; k < 500; ++k) {
            const double x = kOffset.x + coord(rng), y = kOffset.y + coord(rng);
            // Points this close to the border are skipped because rounding may put them on
            // different sides in the two methods. The 1e-6 margin is a hundred times the 1e-8
            // tolerance passed below, so the border band cannot decide a compared point.
            if (velktest::distanceToBorder(x, y, polygon) < 1e-6) continue;
            const bool want = velktest::windingNumber(x, y, polygon) != 0;
            ASSERT_EQ(VelkGeUtils::pointInPolygon(x, y, polygon, false, 1e-8), want) << x << " " << y;
        }
    }
}

TEST(VelkGeUtils, PointInPolygonBorderFollowsTheFlag)
{
    const auto square = makePolygon({shifted(0, 0), shifted(2, 0), shifted(2, 2), shifted(0, 2)});
    // A corner counts as border just like an edge point. The last point is 1e-9 above the top
    // edge, inside the 1e-8 band; near y = -2e6 doubles are about 2.3e-10 apart, so that small
    // offset survives the shift.
    for (const auto& p : {shifted(1, 0), shifted(2, 2), shifted(0, 1.5), shifted(1, 2 + 1e-9)}) {
        EXPECT_TRUE(VelkGeUtils::pointInPolygon(p.x, p.y, square, true, 1e-8));
        EXPECT_FALSE(VelkGeUtils::pointInPolygon(p.x, p.y, square, false, 1e-8));
    }
    // A ray through a vertex counts it once.
    EXPECT_TRUE(VelkGeUtils::pointInPolygon(shifted(1, 1), square, false));
    const auto diamond = makePolygon({shifted(0, -1), shifted(1, 0), shifted(0, 1), shifted(-1, 0)});
    // Both points are level with the two side vertices. A level ray from (-0.5, 0) meets one of
    // them whichever way it runs, an odd count; from (-1.5, 0) it meets both or neither, an even
    // count. Counting a vertex once per touching edge would get these wrong.
    EXPECT_TRUE(VelkGeUtils::pointInPolygon(shifted(-0.5, 0), diamond, false));
    EXPECT_FALSE(VelkGeUtils::pointInPolygon(shifted(-1.5, 0), diamond, false));
}

TEST(VelkGeUtils, IsSimplePolygonAgreesWithBruteForceOnIntegerPolygons)
{
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> coord(0, 6); // a small grid makes touches and overlaps common
    int simpleSeen = 0;
    for (int round = 0; round < 3000; ++round) {
        KoArray<KoGePoint3d> polygon;
        // Three to seven points are drawn, but a draw equal to the one before is dropped, so fewer
        // than three may remain; such a polygon is expected to be not simple.
        for (int k = 0; k < 3 + round % 5; ++k) {
            const KoGePoint3d p = shifted(coord(rng), coord(rng));
            if (polygon.isEmpty() || !(polygon.last() == p)) polygon.append(p); // repeats are tested apart
        }
        const int n = polygon.length();
        bool want = n >= 3;
        // Reference answer: every pair of edges is compared, edge i being a-b and edge j being
        // c-d. Edges without a common vertex may not touch at all.
        for (int i = 0; i < n && want; ++i) {
            for (int j = i + 1; j < n && want; ++j) {
                const bool adjacent = j == i + 1 || (i == 0 && j == n - 1);
                const auto &a = polygon[i], &b = polygon[(i + 1) % n], &c = polygon[j], &d = polygon[(j + 1) % n];
                if (!adjacent) want = !velktest::integerSegmentsMeet(a, b, c, d);
                // Adjacent edges may only share their common vertex: the far end of one on the other is a fold.
                else if (j == i + 1)
                    want = !velktest::integerSegmentsMeet(a, b, d, d) && !velktest::integerSegmentsMeet(c, d, a, a);
                else
                    want = !velktest::integerSegmentsMeet(c, d, b, b) && !velktest::integerSegmentsMeet(a, b, c, c);
            }
        }
        simpleSeen += want;
        // The reference sees the closing edge of such a ring as a segment of no length touching
        // its neighbour and calls the ring not simple, whereas isSimplePolygon ignores repeats, so
        // the two cannot be compared.
        if (n >= 2 && polygon[0] == polygon[n - 1]) continue; // a closing repeat, tested apart
        ASSERT_EQ(VelkGeUtils::isSimplePolygon(polygon), want) << "round " << round;
    }
    // Guards against an empty success: if nearly all random polygons crossed themselves, a
    // function that just returned false would pass the loop.
    EXPECT_GT(simpleSeen, 100);
}

TEST(VelkGeUtils, IsSimplePolygonIgnoresRepeatsButNotSpikes)
{
    const auto repeated =
        makePolygon({shifted(0, 0), shifted(0, 0), shifted(2, 0), shifted(2, 2), shifted(0, 2), shifted(0, 0)});
    EXPECT_TRUE(VelkGeUtils::isSimplePolygon(repeated));
    // The path runs on from x = 2 to x = 3 and straight back, so two edges lie on top of each
    // other. The vertex (2, 0) occurs twice but not in a row, so it is not a repeat to be ignored.
    const auto spike = makePolygon({shifted(0, 0), shifted(2, 0), shifted(3, 0), shifted(2, 0.0 + 0), shifted(2, 2)});
    EXPECT_FALSE(VelkGeUtils::isSimplePolygon(spike));
    const auto bowTie = makePolygon({shifted(0, 0), shifted(2, 2), shifted(2, 0), shifted(0, 2)});
    KoGePoint3d where;
    EXPECT_FALSE(VelkGeUtils::isSimplePolygon(bowTie, &where));
    EXPECT_FALSE(VelkGeUtils::isSimplePolygon(makePolygon({shifted(0, 0), shifted(1, 1)})));
}

TEST(VelkGeUtils, OrientationAndTriangleTolerances)
{
    const KoGePoint3d a = shifted(0, 0), b = shifted(1, 0), c = shifted(0, 1);
    EXPECT_TRUE(VelkGeUtils::pointsInCcwOrder(a, b, c, 0.0));
    EXPECT_TRUE(VelkGeUtils::pointsInCcwOrder(a, b, c, 0.99)); // twice the area is 1
    // The comparison is strict: twice the area is exactly 1, which does not exceed a tolerance of
    // 1. For the same reason collinear points fail below even with tolerance 0.
    EXPECT_FALSE(VelkGeUtils::pointsInCcwOrder(a, b, c, 1.0));
    EXPECT_FALSE(VelkGeUtils::pointsInCcwOrder(a, c, b, 0.0));
    EXPECT_FALSE(VelkGeUtils::pointsInCcwOrder(a, b, shifted(2, 0), 0.0));
    EXPECT_EQ(VelkGeUtils::pointsInCcwOrder2d({0, 0}, {1, 0}, {0, 1}), VelkGeUtils::kCounterClockwise);
    EXPECT_EQ(VelkGeUtils::pointsInCcwOrder2d({0, 0}, {0, 1}, {1, 0}), VelkGeUtils::kClockwise);
    EXPECT_EQ(VelkGeUtils::pointsInCcwOrder2d({0, 0}, {1, 1}, {3, 3}), VelkGeUtils::kCollinear);

    // One query against the triangle a, b, c. tol widens the triangle by a band, and the border
    // itself counts as inside even when tol is 0.
    struct Case {
        const char* name;
        KoGePoint3d q;
        double tol;
        bool outside;
    };
    // The last three rows lie below the edge from (0, 0) to (1, 0): a gap of 0.01 is outside with
    // no band and inside with a band of 0.1, while a gap of 0.2 is beyond that band.
    const Case cases[] = {
        {"inside", shifted(0.2, 0.2), 0.0, false},
        {"on an edge", shifted(0.5, 0.0), 0.0, false},
        {"on a corner", shifted(1.0, 0.0), 0.0, false},
        {"just outside", shifted(0.5, -0.01), 0.0, true},
        {"within the band", shifted(0.5, -0.01), 0.1, false},
        {"beyond the band", shifted(0.5, -0.2), 0.1, true},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(VelkGeUtils::pointOutsideTriangle(t.q, a, b, c, t.tol), t.outside);
        EXPECT_EQ(VelkGeUtils::pointOutsideTriangle(t.q, a, c, b, t.tol), t.outside); // either orientation
        EXPECT_EQ(VelkGeUtils::pointInsideTriangle(t.q, a, b, c, t.tol), !t.outside);
    }
    // A triangle without area is a segment.
    EXPECT_FALSE(VelkGeUtils::pointOutsideTriangle(shifted(1, 0), a, shifted(2, 0), shifted(2, 0), 0.0));
    // The triangle has shrunk to the segment from x = 0 to x = 2, and the point is 0.5 above it,
    // more than the band of 0.1.
    EXPECT_TRUE(VelkGeUtils::pointOutsideTriangle(shifted(1, 0.5), a, shifted(2, 0), shifted(2, 0), 0.1));
}

TEST(VelkGeUtils, NormalSlopeAndDirection)
{
    const KoGePoint3d a(0, 0, 0), b(2, 0, 0), c(0, 2, 2);
    // b - a = (2, 0, 0) and c - a = (0, 2, 2), whose cross product is (0, 0*0 - 2*2, 2*2 - 0).
    const KoGeVector3d n = VelkGeUtils::getNormal(a, b, c);
    EXPECT_EQ(n, KoGeVector3d(0, -4, 4)); // unnormalised: length twice the area
    // Slope is rise over run: the face climbs 2 in z over 2 in y. Swapping two corners flips the
    // normal but not the slope.
    EXPECT_DOUBLE_EQ(VelkGeUtils::getSlope(a, b, c, 0.0), 1.0);
    EXPECT_DOUBLE_EQ(VelkGeUtils::getSlope(a, c, b, 0.0), 1.0);
    // A vertical face has no run to divide by and gets the fixed value 999999 instead of infinity.
    EXPECT_DOUBLE_EQ(VelkGeUtils::getSlope(a, b, {0, 0, 1}, 0.0), 999999.0);
    EXPECT_DOUBLE_EQ(VelkGeUtils::getSlope(a, b, {0, 1, 0}, 0.0), 0.0);
    // The face rises towards +y: downhill points along -y.
    EXPECT_NEAR(VelkGeUtils::getDirection(a, b, c, false), 1.5 * std::numbers::pi, 1e-12);
    // Angles are in radians, counter-clockwise from +x. The winding of the corners makes no
    // difference; the last argument turns the result from downhill to uphill.
    EXPECT_NEAR(VelkGeUtils::getDirection(a, c, b, false), 1.5 * std::numbers::pi, 1e-12);
    EXPECT_NEAR(VelkGeUtils::getDirection(a, b, c, true), 0.5 * std::numbers::pi, 1e-12);
    // A level triangle has no downhill and gives 0, which is also the angle of +x, so the result
    // alone does not tell the two cases apart.
    EXPECT_EQ(VelkGeUtils::getDirection(a, b, {0, 1, 0}, false), 0.0);
    EXPECT_DOUBLE_EQ(VelkGeUtils::distance2d({0, 0, 5}, {3, 4, -5}), 5.0);
    EXPECT_DOUBLE_EQ(VelkGeUtils::distanceSquared2d({0, 0, 5}, {3, 4, -5}), 25.0);
    EXPECT_EQ(VelkPreciseMath::cross(2, 3, 5, 7), 2.0 * 7 - 3.0 * 5);
}

TEST(VelkGeUtils, CircumcentreIsEquidistantAndFailsForCollinearPoints)
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> coord(-50.0, 50.0);
    for (int k = 0; k < 200; ++k) {
        const KoGePoint3d a = shifted(coord(rng), coord(rng)), b = shifted(coord(rng), coord(rng)),
                          c = shifted(coord(rng), coord(rng));
        KoGePoint3d centre;
        // Triples close to a line are skipped: their centre lies so far away that rounding would
        // swamp the comparison of distances. The margin below grows with the radius for the same
        // reason.
        if (!VelkGeUtils::circumcenter(a, b, c, centre, 1e-3)) continue;
        const double r = VelkGeUtils::distance2d(centre, a);
        EXPECT_NEAR(VelkGeUtils::distance2d(centre, b), r, 1e-6 * (1 + r));
        EXPECT_NEAR(VelkGeUtils::distance2d(centre, c), r, 1e-6 * (1 + r));
    }
    // A failed call must leave the output as it was, so it is filled with a recognisable value
    // first.
    KoGePoint3d untouched(7, 7, 7);
    EXPECT_FALSE(VelkGeUtils::circumcenter(shifted(0, 0), shifted(1, 1), shifted(2, 2), untouched, 0.0));
    EXPECT_EQ(untouched, KoGePoint3d(7, 7, 7));
}

TEST(VelkGeUtils, RayHitsTheClosedTriangleOnce)
{
    // The triangle lies in the plane z = 1 and its slanted edge is x + y = 4. So (1, 1) is under
    // the ray, and (3, 3), with a sum of 6, is past that edge.
    const KoGePoint3d a(0, 0, 1), b(4, 0, 1), c(0, 4, 1);
    KoGePoint3d hit;
    EXPECT_TRUE(VelkGeUtils::intersectRayWithTriangle(a, b, c, {1, 1, 10}, {0, 0, -1}, &hit));
    EXPECT_TRUE(hit.isEqualTo({1, 1, 1}));
    EXPECT_TRUE(VelkGeUtils::intersectRayWithTriangle(a, b, c, {2, 0, 10}, {0, 0, -1}, &hit)); // on an edge
    EXPECT_FALSE(VelkGeUtils::intersectRayWithTriangle(a, b, c, {1, 1, 10}, {0, 0, 1}, &hit)); // pointing away
    EXPECT_FALSE(VelkGeUtils::intersectRayWithTriangle(a, b, c, {3, 3, 10}, {0, 0, -1}, &hit));
    EXPECT_FALSE(VelkGeUtils::intersectRayWithTriangle(a, b, c, {-1, 1, 1}, {1, 0, 0}, &hit)); // in the plane
    // The third corner is on the line through a and b. A triangle without area is not hit, even by
    // a ray that passes through the edge.
    EXPECT_FALSE(VelkGeUtils::intersectRayWithTriangle(a, b, {8, 0, 1}, {1, 0, 10}, {0, 0, -1}, &hit));
}

TEST(VelkGeUtils, ClosestPointOnTriangleMatchesDenseSampling)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> coord(-3.0, 3.0);
    for (int round = 0; round < 40; ++round) {
        const KoGePoint3d tri[3] = {{coord(rng), coord(rng), coord(rng)},
                                    {coord(rng), coord(rng), coord(rng)},
                                    {coord(rng), coord(rng), coord(rng)}};
        const KoGePoint3d p(coord(rng), coord(rng), coord(rng));
        KoGePoint3d closest;
        const double dist = VelkGeUtils::getClosest3DPointToTriangle(p, tri, closest);
        // The distance returned and the point returned have to agree, otherwise the sampling check
        // below would vouch for the distance alone.
        EXPECT_NEAR(p.distanceTo(closest), dist, 1e-12);
        double sampled = INFINITY;
        const int steps = 200;
        // Keeping i + j within steps keeps u + v within 1, so the samples cover the triangle with
        // its edges and corners and do not leave it.
        for (int i = 0; i <= steps; ++i)
            for (int j = 0; i + j <= steps; ++j) {
                const double u = double(i) / steps, v = double(j) / steps;
                const KoGePoint3d s = tri[0] + (tri[1] - tri[0]) * u + (tri[2] - tri[0]) * v;
                sampled = std::min(sampled, p.distanceTo(s));
            }
        // Samples are points of the triangle, so the true distance cannot exceed the best of them.
        // Edges are at most 6 * sqrt(3), about 10.4, long, so samples are up to about 0.052 apart
        // and the nearest one is less than 0.05 too far.
        EXPECT_LE(dist, sampled + 1e-12);
        EXPECT_GE(dist, sampled - 0.05);
    }
    // A triangle without area is handled as its edges.
    const KoGePoint3d flat[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    KoGePoint3d closest;
    EXPECT_DOUBLE_EQ(VelkGeUtils::getClosest3DPointToTriangle({3, 0, 0}, flat, closest), 1.0);
}

TEST(VelkGeUtils, BoxClippingOfSegmentsAndLines)
{
    const KoGePoint3d min(0, 0, 0), max(10, 5, 0);
    KoGePoint3d s, e;
    // z climbs by 1 per unit of x from 0 at x = -5, hence 5 at the left side of the box and 15 at
    // the right.
    ASSERT_TRUE(VelkGeUtils::clipLineWithBoundingBox({-5, 2, 0}, {15, 2, 20}, min, max, s, e));
    EXPECT_TRUE(s.isEqualTo({0, 2, 5}));
    EXPECT_TRUE(e.isEqualTo({10, 2, 15}));
    EXPECT_FALSE(VelkGeUtils::clipLineWithBoundingBox({-5, 6, 0}, {15, 6, 0}, min, max, s, e));
    ASSERT_TRUE(VelkGeUtils::clipLineWithBoundingBox({1, 1, 100}, {2, 2, 100}, min, max, s, e)); // z is ignored
    EXPECT_EQ(s, KoGePoint3d(1, 1, 100));

    // Ends inside or on the border come back as they are, bit for bit, far from the origin too.
    const KoGePoint3d farMin(500000.0, 4000000.0, 0.0), farMax(500010.0, 4000005.0, 0.0);
    const struct {
        KoGePoint3d a, b, lo, hi;
    } kept[] = {
        {{1, 1, 3}, {9, 4, -2}, min, max},
        {{0, 0, 0}, {10, 5, 0}, min, max},
        {{10, 0, 1}, {0, 5, 1}, min, max},
        {{3, 3, 0}, {3, 3, 7}, min, max},
        {{500000.1, 4000004.9, 0}, {500009.99, 4000000.0, 0}, farMin, farMax},
        {{500000.0, 4000000.3, 0}, {500000.0, 4000001.7, 0}, farMin, farMax},
    };
    for (const auto& c : kept) {
        ASSERT_TRUE(VelkGeUtils::clipLineWithBoundingBox(c.a, c.b, c.lo, c.hi, s, e));
        // An end rebuilt as the start plus a fraction of the difference may round to a
        // neighbouring double, so an end that needs no cut has to be passed through, not computed.
        EXPECT_EQ(s, c.a);
        EXPECT_EQ(e, c.b);
    }

    KoGePoint3d p, q;
    // The line is given by slope and intercept, here y = 0.5 x, which leaves the box exactly at
    // its corner (10, 5).
    ASSERT_TRUE(VelkGeUtils::intersectLineWith2DBoundingBox(0.5, 0.0, min, max, p, q));
    EXPECT_TRUE(p.isEqualTo({0, 0, 0}));
    EXPECT_TRUE(q.isEqualTo({10, 5, 0}));
    // For an infinite slope the second number is the x at which the vertical line stands, and the
    // lower point comes first. Other lines return the left point first.
    ASSERT_TRUE(VelkGeUtils::intersectLineWith2DBoundingBox(INFINITY, 4.0, min, max, p, q));
    EXPECT_TRUE(p.isEqualTo({4, 0, 0}));
    EXPECT_TRUE(q.isEqualTo({4, 5, 0}));
    ASSERT_TRUE(VelkGeUtils::intersectLineWith2DBoundingBox(-1.0, 2.0, min, max, p, q));
    EXPECT_TRUE(p.isEqualTo({0, 2, 0}));
    EXPECT_TRUE(q.isEqualTo({2, 0, 0}));
    EXPECT_FALSE(VelkGeUtils::intersectLineWith2DBoundingBox(0.0, 6.0, min, max, p, q));
    EXPECT_FALSE(VelkGeUtils::intersectLineWith2DBoundingBox(INFINITY, 11.0, min, max, p, q));
}

TEST(VelkGeUtils, SegmentAndLineIntersections)
{
    KoGePoint3d x;
    // The result counts the common points, and the argument 1 limits both inputs to segments. z
    // comes from the first segment: it runs from 0 to 4, so halfway it is 2.
    EXPECT_EQ(VelkGeUtils::intersect2d(shifted(0, 0, 0), shifted(2, 2, 4), shifted(0, 2), shifted(2, 0), 1, x, 1e-10),
              1);
    EXPECT_TRUE(x.isEqualTo(shifted(1, 1, 2)));
    EXPECT_EQ(VelkGeUtils::intersect2d(shifted(0, 0), shifted(1, 1), shifted(3, 0), shifted(2, 1), 1, x, 1e-10), 0);
    // With 0 the inputs are endless lines: y = x and x + y = 3 meet at (1.5, 1.5), past the end of
    // the first segment.
    EXPECT_EQ(VelkGeUtils::intersect2d(shifted(0, 0), shifted(1, 1), shifted(3, 0), shifted(2, 1), 0, x, 1e-10), 1);
    EXPECT_TRUE(x.isEqualTo(shifted(1.5, 1.5)));
    // Overlapping segments return 2; they share x = 1 to 2 and the point handed back is the start
    // of that stretch.
    EXPECT_EQ(VelkGeUtils::intersect2d(shifted(0, 0), shifted(2, 0), shifted(1, 0), shifted(3, 0), 1, x, 1e-10), 2);
    EXPECT_TRUE(x.isEqualTo(shifted(1, 0)));
    EXPECT_EQ(VelkGeUtils::intersect2d(shifted(0, 0), shifted(2, 0), shifted(2, 0), shifted(3, 1), 1, x, 1e-10), 1);
    EXPECT_EQ(VelkGeUtils::intersect2d(shifted(0, 0), shifted(2, 0), shifted(0, 1), shifted(2, 1), 1, x, 1e-10), 0);

    KoArray<KoGePoint2d> crossings;
    // A line is given by two of its points, so these are y = x and x = 4. The parallel pair after
    // it adds nothing to the array.
    EXPECT_EQ(VelkGeUtils::intersect(VelkGeLine2d({0, 0}, {1, 1}), VelkGeLine2d({4, 0}, {4, 1}), crossings), 1);
    EXPECT_EQ(VelkGeUtils::intersect(VelkGeLine2d({0, 0}, {1, 1}), VelkGeLine2d({0, 1}, {1, 2}), crossings), 0);
    ASSERT_EQ(crossings.length(), 1);
    EXPECT_TRUE(crossings[0].isEqualTo({4, 4}));
}

TEST(VelkGeUtils, FindsAPointStrictlyInsideConcavePolygons)
{
    std::mt19937 rng(9);
    for (int round = 0; round < 50; ++round) {
        const auto polygon = velktest::makeStarPolygon(rng, 4 + round, kOffset, 500);
        KoGePoint3d inner;
        ASSERT_TRUE(VelkGeUtils::findPointInsidePolygon(polygon, inner));
        // In a concave polygon an average of the vertices can fall outside, so the point is
        // checked by winding number and also for a clear distance from the border.
        EXPECT_NE(velktest::windingNumber(inner.x, inner.y, polygon), 0);
        EXPECT_GT(velktest::distanceToBorder(inner.x, inner.y, polygon), 1e-6);
    }
    KoGePoint3d inner;
    EXPECT_FALSE(
        VelkGeUtils::findPointInsidePolygon(makePolygon({shifted(0, 0), shifted(1, 1), shifted(2, 2)}), inner));
}

TEST(VelkGeArc2d, PointAtAFractionOfATurn)
{
    KoGePoint2d p;
    const VelkGeArc2d ccw({10, 20}, 2.0, false);
    // The parameter is a fraction of a full turn, starting at (12, 20) on the +x side. A quarter
    // turn goes up to (10, 22), or down to (10, 18) when the third constructor argument makes the
    // arc clockwise.
    ccw.pointAtParam(0.25, p);
    EXPECT_TRUE(p.isEqualTo({10, 22}));
    ccw.pointAtParam(1.0, p); // a whole turn is back on the x axis, exactly
    EXPECT_EQ(p, KoGePoint2d(12, 20));
    const VelkGeArc2d cw({10, 20}, 2.0, true);
    cw.pointAtParam(0.25, p);
    EXPECT_TRUE(p.isEqualTo({10, 18}));
}
