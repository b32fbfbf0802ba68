#pragma once

#include <cstdint>

#include "VelkSurfaceExport.h"
#include "foundation/KoArray.h"
#include "platform/geometry/KoGePoint2d.h"
#include "platform/geometry/KoGePoint3d.h"
#include "platform/geometry/KoGeVector3d.h"

class VelkGeLine2d;

// Geometric tests and measures. Polygons are rings of KoGePoint3d that may or may not repeat their
// first vertex at the end; the polygon functions work in x and y only. Every tolerance is a length
// (a distance in x and y) unless its function says otherwise.
class VELK_EXPORT VelkGeUtils {
public:
    enum VelkThreePtsDir { kClockwise = 0, kCounterClockwise = 1, kCollinear = 2 };

    // Shoelace area in x and y; signed: counter-clockwise positive, else its absolute value.
    static double polygonArea(const KoArray<KoGePoint3d>& polygon, bool isSigned);
    // Signed area of a triangle in x and y (half the cross product): counter-clockwise positive.
    static double triangleArea(const KoGePoint3d& a, const KoGePoint3d& b, const KoGePoint3d& c);
    static void reversePolygon(KoArray<KoGePoint3d>& polygon);
    // Reverses the polygon in place when needed so that it runs clockwise (true) or counter-clockwise
    // (false); a polygon without area is left as it is.
    static void setPolygonDirection(KoArray<KoGePoint3d>& polygon, bool clockwise);
    // True when no two non-adjacent edges meet (touching counts) and adjacent edges share only their
    // common vertex; consecutive repeats and the closing repeat are ignored. Fewer than three distinct
    // vertices, or no area, is not simple. Exact for integer coordinates; each edge is tested against
    // the edges near it only. When given, firstProblem receives a point where the polygon touches or
    // crosses itself.
    static bool isSimplePolygon(const KoArray<KoGePoint3d>& polygon, KoGePoint3d* firstProblem = nullptr);
    // True when the last vertex lies within tol of the first in x and y (and there are at least two).
    static bool isPolygonClosed(const KoArray<KoGePoint3d>& polygon, double tol = 1e-4);

    // Even-odd inclusion. A point within tol of the border counts as inside exactly when
    // borderIsInside. A polygon with fewer than three vertices contains nothing but its border.
    static bool pointInPolygon(double x, double y, const KoArray<KoGePoint3d>& polygon, bool borderIsInside,
                               double tol);
    // The same with the default equal-point tolerance.
    static bool pointInPolygon(const KoGePoint3d& p, const KoArray<KoGePoint3d>& polygon, bool borderIsInside);
    // Finds a point strictly inside the polygon (away from its border); false for a polygon without area.
    static bool findPointInsidePolygon(const KoArray<KoGePoint3d>& polygon, KoGePoint3d& inner);

    // True when twice the signed area of a, b, c (x and y) exceeds tol: tol is an area, and tol 0
    // rejects collinear points.
    static bool pointsInCcwOrder(const KoGePoint3d& a, const KoGePoint3d& b, const KoGePoint3d& c, double tol);
    // The exact sign of the orientation of three points, by plain doubles without tolerance.
    static VelkThreePtsDir pointsInCcwOrder2d(const KoGePoint2d& a, const KoGePoint2d& b, const KoGePoint2d& c);
    // True when q lies farther than tol (a distance) outside the line of one of the triangle's edges,
    // whichever way the triangle runs; a triangle without area is its longest edge, and q is
    // outside when farther than tol from it.
    static bool pointOutsideTriangle(const KoGePoint3d& q, const KoGePoint3d& a, const KoGePoint3d& b,
                                     const KoGePoint3d& c, double tol);
    // pointOutsideTriangle of one triangle for many points: what depends on the triangle alone is
    // worked out once, the answers are the same.
    class VELK_EXPORT OutsideTriangleTest {
    public:
        OutsideTriangleTest(const KoGePoint3d& a, const KoGePoint3d& b, const KoGePoint3d& c);
        bool isOutside(const KoGePoint3d& q, double tol) const;

    private:
        KoGePoint3d m_corners[3];
        double m_edgeLength[3];
        double m_sign;
        int m_longest;
        bool m_withoutArea;
    };
    // The complement of pointOutsideTriangle: the border and a band of width tol around it are inside.
    static bool pointInsideTriangle(const KoGePoint3d& q, const KoGePoint3d& a, const KoGePoint3d& b,
                                    const KoGePoint3d& c, double tol = 0.0);
    // Centre of the circle through a, b, c in x and y (z of the result 0); false, centre untouched,
    // when twice the triangle's area is not above tol (an area).
    static bool circumcenter(const KoGePoint3d& a, const KoGePoint3d& b, const KoGePoint3d& c, KoGePoint3d& centre,
                             double tol);

    // The unnormalised normal (b - a) x (c - a): its length is twice the triangle's area, and it
    // points up for a counter-clockwise triangle.
    static KoGeVector3d getNormal(const KoGePoint3d& a, const KoGePoint3d& b, const KoGePoint3d& c);
    // Rise over run of the triangle's plane (never negative); 999999.0 when |normal z| <= tol (vertical).
    static double getSlope(const KoGePoint3d& a, const KoGePoint3d& b, const KoGePoint3d& c, double tol);
    // Direction of steepest descent (uphill when uphill is true) in radians counter-clockwise from the
    // x axis, in [0, 2 pi); 0 for a horizontal or vertical face. Independent of the corners' order.
    static double getDirection(const KoGePoint3d& a, const KoGePoint3d& b, const KoGePoint3d& c, bool uphill);
    static double distance2d(const KoGePoint3d& p, const KoGePoint3d& q);
    static double distanceSquared2d(const KoGePoint3d& p, const KoGePoint3d& q);

    // The ray origin + t direction, t >= 0, against the closed triangle (edges and corners count);
    // hit (when not null) receives the point. A ray in the triangle's plane, or a triangle without
    // area, does not hit.
    static bool intersectRayWithTriangle(const KoGePoint3d& a, const KoGePoint3d& b, const KoGePoint3d& c,
                                         const KoGePoint3d& origin, const KoGeVector3d& direction, KoGePoint3d* hit);
    // The point of the closed triangle nearest to p in 3d; returns its distance.
    static double getClosest3DPointToTriangle(const KoGePoint3d& p, const KoGePoint3d triangle[3],
                                              KoGePoint3d& closest);

    // Clips the segment to the box in plan (x and y of min and max; z is interpolated along the
    // segment). False, outputs untouched, when the segment misses the box; a touch counts as a hit.
    static bool clipLineWithBoundingBox(const KoGePoint3d& start, const KoGePoint3d& end, const KoGePoint3d& min,
                                        const KoGePoint3d& max, KoGePoint3d& clippedStart, KoGePoint3d& clippedEnd);
    // The line of the given slope through (min.x, min.y + offset), or for an infinite slope the
    // vertical line x = min.x + offset, cut to the box: p and q (z = min.z) in the order of increasing
    // x (increasing y for the vertical line). False, outputs untouched, when it misses the box.
    static bool intersectLineWith2DBoundingBox(double slope, double offset, const KoGePoint3d& min,
                                               const KoGePoint3d& max, KoGePoint3d& p, KoGePoint3d& q);
    // Plan intersection of p1-p2 with q1-q2: bounded nonzero treats both as segments (ends within tol
    // count), 0 as infinite lines. Returns 0 when they do not meet, 1 for one crossing, 2 when they
    // overlap along a stretch (crossing = the overlap's point nearest p1). z of the crossing is
    // interpolated along p1-p2.
    static int intersect2d(const KoGePoint3d& p1, const KoGePoint3d& p2, const KoGePoint3d& q1, const KoGePoint3d& q2,
                           int bounded, KoGePoint3d& crossing, double tol);
    // Appends the crossing of two infinite lines; returns the number appended (0 for parallel lines).
    static int intersect(const VelkGeLine2d& first, const VelkGeLine2d& second, KoArray<KoGePoint2d>& crossings);
};
