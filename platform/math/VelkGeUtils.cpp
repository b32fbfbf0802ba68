/*
 * Geometry helpers for polygons, triangles and lines, largely in plan, with some routines working
 * in space. The plan tests rest on the sign or size of an orientation measured from one of the
 * points, so that large offsets cancel first. Polygons may repeat their first vertex at the end;
 * area and containment drop that repeat before walking the edges. The functions keep no state
 * between calls, while the outside test for triangles is an object that prepares its edge lengths
 * and direction once for many points.
 */
#include "platform/math/VelkGeUtils.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "platform/math/VelkGeLine2d.h"
#include "platform/math/VelkPolygonRing.h"
#include "platform/math/VelkPreciseMath.h"

namespace {

// Finite slope reported for a vertical triangle instead of dividing by zero. It is no upper limit:
// a normal of (2000000, 0, 1) gives a slope of 2000000 when tol is below 1.
constexpr double kVerticalSlope = 999999.0;

// Twice the signed area of a, b, c, measured from a so that large offsets cancel first.
double orient(double ax, double ay, double bx, double by, double cx, double cy)
{
    return VelkPreciseMath::cross(bx - ax, by - ay, cx - ax, cy - ay);
}

double orient(const KoGePoint3d& a, const KoGePoint3d& b, const KoGePoint3d& c)
{
    return orient(a.x, a.y, b.x, b.y, c.x, c.y);
}

// Number of vertices without the closing repeat of the first one.
std::int32_t ringLength(const KoArray<KoGePoint3d>& polygon)
{
    std::int32_t n = polygon.length();
    // Compares x and y exactly and ignores z. A square stored with five points counts 4; a single
    // point stays 1.
    if (n > 1 && polygon[0].x == polygon[n - 1].x && polygon[0].y == polygon[n - 1].y) --n;
    return n;
}

// The foot's parameter is clamped to the segment, so beyond an end the distance is to that end.
// For (5,3) and the segment (0,0)-(4,0), t = 20/16 becomes 1 and the distance is hypot(1, 3). A
// segment without length measures to a.
double distanceToSegment2d(double px, double py, const KoGePoint3d& a, const KoGePoint3d& b)
{
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double lenSq = dx * dx + dy * dy;
    double t = lenSq > 0.0 ? ((px - a.x) * dx + (py - a.y) * dy) / lenSq : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - (a.x + t * dx), py - (a.y + t * dy));
}

// The same clamped foot in space; a segment without length gives a.
KoGePoint3d closestOnSegment3d(const KoGePoint3d& p, const KoGePoint3d& a, const KoGePoint3d& b)
{
    const KoGeVector3d ab = b - a;
    const double lenSq = ab.lengthSqrd();
    const double t = lenSq > 0.0 ? std::clamp((p - a).dotProduct(ab) / lenSq, 0.0, 1.0) : 0.0;
    return a + ab * t;
}

// Closed segments a-b and c-d meet (in plain doubles, exact for integer coordinates).
bool segmentsMeet(const KoGePoint3d& a, const KoGePoint3d& b, const KoGePoint3d& c, const KoGePoint3d& d)
{
    const double d1 = orient(a, b, c);
    const double d2 = orient(a, b, d);
    const double d3 = orient(c, d, a);
    const double d4 = orient(c, d, b);
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return true;
    // A box test, which proves that r is on the segment only because it is asked after the
    // orientation was found to be zero. It settles touching ends and overlaps on one line.
    const auto within = [](const KoGePoint3d& p, const KoGePoint3d& q, const KoGePoint3d& r) {
        return std::min(p.x, q.x) <= r.x && r.x <= std::max(p.x, q.x) && std::min(p.y, q.y) <= r.y &&
               r.y <= std::max(p.y, q.y);
    };
    return (d1 == 0 && within(a, b, c)) || (d2 == 0 && within(a, b, d)) || (d3 == 0 && within(c, d, a)) ||
           (d4 == 0 && within(c, d, b));
}

} // namespace

// Fan from the first vertex: parts outside a non-convex polygon count negative and cancel.
// Counter-clockwise is positive. The square (0,0), (2,0), (2,2), (0,2) sums 4 + 4 = 8, an area of
// 4. Fewer than three vertices give 0.
double VelkGeUtils::polygonArea(const KoArray<KoGePoint3d>& polygon, bool isSigned)
{
    const std::int32_t n = ringLength(polygon);
    if (n < 3) return 0.0;
    const KoGePoint3d& origin = polygon[0];
    double twice = 0.0;
    for (std::int32_t k = 1; k + 1 < n; ++k) twice += orient(origin, polygon[k], polygon[k + 1]);
    const double area = 0.5 * twice;
    return isSigned ? area : std::fabs(area);
}

// Signed: negative when a, b, c run clockwise in plan.
double VelkGeUtils::triangleArea(const KoGePoint3d& a, const KoGePoint3d& b, const KoGePoint3d& c)
{
    return 0.5 * orient(a, b, c);
}

void VelkGeUtils::reversePolygon(KoArray<KoGePoint3d>& polygon)
{
    polygon.reverse();
}

// A polygon whose signed area is zero has no direction and is left as it is.
void VelkGeUtils::setPolygonDirection(KoArray<KoGePoint3d>& polygon, bool clockwise)
{
    const double area = polygonArea(polygon, true);
    if ((clockwise && area > 0.0) || (!clockwise && area < 0.0)) reversePolygon(polygon);
}

bool VelkGeUtils::isSimplePolygon(const KoArray<KoGePoint3d>& polygon, KoGePoint3d* firstProblem)
{
    // The ring drops consecutive repeats (zero-length edges are not crossings) and files the edges
    // in cells, so that each edge is tested only against the edges near it. Without area a ring
    // cannot be simple.
    const VelkPolygonRing ring(polygon, 0.0);
    if (!ring.isValid()) return false;
    const std::int32_t n = ring.vertexCount();
    // The ring works relative to its own origin, which is added back here. The reported point is a
    // ring vertex at the trouble, not the computed crossing. When the ring itself is invalid,
    // firstProblem is not written.
    const auto report = [&](const KoGePoint2d& p) {
        if (firstProblem) firstProblem->set(p.x + ring.origin().x, p.y + ring.origin().y, 0.0);
        return false;
    };
    const auto orient2 = [](const KoGePoint2d& a, const KoGePoint2d& b, const KoGePoint2d& c) {
        return orient(a.x, a.y, b.x, b.y, c.x, c.y);
    };
    std::vector<std::int32_t> near;
    for (std::int32_t e = 0; e < n; ++e) {
        const KoGePoint2d& a = ring.local(e);
        const KoGePoint2d& b = ring.localNext(e);
        // Adjacent edges share b; they only overlap when the ring folds back on itself at b.
        const KoGePoint2d& c = ring.localNext((e + 1) % n);
        // Collinear and turning back: a = (0,0), b = (4,0), c = (1,0) gives the dot product 4 * -3
        // = -12. A straight continuation gives a positive one and is allowed.
        if (orient2(a, b, c) == 0.0 && (b - a).dotProduct(c - b) < 0.0) return report(b);
        near.clear();
        ring.collectEdgesNear(a, b, near);
        // Each pair is tested once, from its lower edge number. The last edge shares a vertex with
        // edge 0, so that pair is adjacent as well.
        for (const std::int32_t f : near) {
            if (f <= e + 1 || (e == 0 && f == n - 1)) continue; // itself, adjacent, or tested before
            const KoGePoint2d& p = ring.local(f);
            const KoGePoint2d& q = ring.localNext(f);
            if (segmentsMeet({a.x, a.y, 0.0}, {b.x, b.y, 0.0}, {p.x, p.y, 0.0}, {q.x, q.y, 0.0})) return report(p);
        }
    }
    return true;
}

// Looks at plan distance only, so ends that differ in z still close. A single point does not count
// as closed.
bool VelkGeUtils::isPolygonClosed(const KoArray<KoGePoint3d>& polygon, double tol)
{
    const std::int32_t n = polygon.length();
    return n >= 2 && distance2d(polygon[0], polygon[n - 1]) <= tol;
}

// Even-odd count of the edges crossed by a ray towards larger x. The border comes first: a point
// within tol of any edge returns borderIsInside whatever the count so far, which holds even for
// one or two vertices.
bool VelkGeUtils::pointInPolygon(double x, double y, const KoArray<KoGePoint3d>& polygon, bool borderIsInside,
                                 double tol)
{
    const std::int32_t n = ringLength(polygon);
    bool inside = false;
    for (std::int32_t k = 0; k < n; ++k) {
        const KoGePoint3d& a = polygon[k];
        const KoGePoint3d& b = polygon[(k + 1) % n];
        if (distanceToSegment2d(x, y, a, b) <= tol) return borderIsInside;
        // Half-open in y so that a vertex on the ray is counted once; the side test is the sign
        // of an orientation, not a computed x.
        if ((a.y <= y) != (b.y <= y)) {
            // Positive for an upward edge means the point is on its left, so the edge lies on the
            // ray. For point (1,1) and edge (4,0)-(4,4) the value is 12 and inside flips.
            const double side = orient(a.x, a.y, b.x, b.y, x, y);
            if ((b.y > a.y) ? side > 0.0 : side < 0.0) inside = !inside;
        }
    }
    return n >= 3 && inside;
}

bool VelkGeUtils::pointInPolygon(const KoGePoint3d& p, const KoArray<KoGePoint3d>& polygon, bool borderIsInside)
{
    return pointInPolygon(p.x, p.y, polygon, borderIsInside, KoGeContext::gTol.equalPoint());
}

bool VelkGeUtils::findPointInsidePolygon(const KoArray<KoGePoint3d>& polygon, KoGePoint3d& inner)
{
    const std::int32_t n = ringLength(polygon);
    if (n < 3) return false;
    // A horizontal line halfway across the widest gap between vertex heights meets no vertex;
    // the widest stretch of it inside the polygon gives the point farthest from the crossings.
    std::vector<double> heights;
    for (std::int32_t k = 0; k < n; ++k) heights.push_back(polygon[k].y);
    std::sort(heights.begin(), heights.end());
    double lineY = 0.0;
    double widestGap = 0.0;
    for (std::size_t k = 1; k < heights.size(); ++k)
        if (heights[k] - heights[k - 1] > widestGap) {
            widestGap = heights[k] - heights[k - 1];
            // Heights 0, 1, 5 have their widest gap between 1 and 5 and put the line at 3.
            lineY = heights[k - 1] + 0.5 * widestGap;
        }
    // All vertices at one height: no line can pass between them.
    if (!(widestGap > 0.0)) return false;
    std::vector<double> crossings;
    for (std::int32_t k = 0; k < n; ++k) {
        const KoGePoint3d& a = polygon[k];
        const KoGePoint3d& b = polygon[(k + 1) % n];
        if ((a.y < lineY) != (b.y < lineY)) crossings.push_back(a.x + (lineY - a.y) * (b.x - a.x) / (b.y - a.y));
    }
    std::sort(crossings.begin(), crossings.end());
    double bestWidth = 0.0;
    // The sorted crossings alternate between entering and leaving, so only every second gap is
    // inside. Crossings 0, 2, 5, 9 give the stretches 0-2 and 5-9, and the point goes to x = 7.
    // inner is written only when a stretch has width.
    for (std::size_t k = 1; k < crossings.size(); k += 2)
        if (crossings[k] - crossings[k - 1] > bestWidth) {
            bestWidth = crossings[k] - crossings[k - 1];
            inner.set(crossings[k - 1] + 0.5 * bestWidth, lineY, polygon[0].z);
        }
    return bestWidth > 0.0;
}

// tol is compared with twice the area, so it is not a distance.
bool VelkGeUtils::pointsInCcwOrder(const KoGePoint3d& a, const KoGePoint3d& b, const KoGePoint3d& c, double tol)
{
    return orient(a, b, c) > tol;
}

VelkGeUtils::VelkThreePtsDir VelkGeUtils::pointsInCcwOrder2d(const KoGePoint2d& a, const KoGePoint2d& b,
                                                             const KoGePoint2d& c)
{
    // No tolerance: only an orientation of exactly zero is collinear.
    const double det = orient(a.x, a.y, b.x, b.y, c.x, c.y);
    return det > 0.0 ? kCounterClockwise : det < 0.0 ? kClockwise : kCollinear;
}

VelkGeUtils::OutsideTriangleTest::OutsideTriangleTest(const KoGePoint3d& a, const KoGePoint3d& b, const KoGePoint3d& c)
    : m_corners{a, b, c}, m_edgeLength{}, m_sign(1.0), m_longest(0), m_withoutArea(false)
{
    const double twiceArea = orient(a, b, c);
    double longestSq = 0.0;
    for (int k = 0; k < 3; ++k) {
        const double lenSq = distanceSquared2d(m_corners[k], m_corners[(k + 1) % 3]);
        m_edgeLength[k] = std::sqrt(lenSq);
        // The longest edge is kept for triangles without area: it spans all three corners, so the
        // distance to it stands for the distance to the triangle.
        if (lenSq > longestSq) {
            longestSq = lenSq;
            m_longest = k;
        }
    }
    // Without area (relative to its size) the triangle is a segment or a point.
    m_withoutArea = std::fabs(twiceArea) <= 1e-12 * longestSq || longestSq == 0.0;
    // Makes "inward" positive for either direction of the corners.
    m_sign = twiceArea > 0.0 ? 1.0 : -1.0;
}

// Twice the area over the edge length is the distance from that edge's line: orientation -2 on an
// edge of length 4 is 0.5 outside. As lines and not segments are measured, a point beyond a sharp
// corner can be further than tol from the corner and still not count as outside. The division is
// sound because a triangle with area has no edge of zero length.
bool VelkGeUtils::OutsideTriangleTest::isOutside(const KoGePoint3d& q, double tol) const
{
    if (m_withoutArea) return distanceToSegment2d(q.x, q.y, m_corners[m_longest], m_corners[(m_longest + 1) % 3]) > tol;
    for (int k = 0; k < 3; ++k) {
        const double inward = m_sign * orient(m_corners[k], m_corners[(k + 1) % 3], q) / m_edgeLength[k];
        if (inward < -tol) return true;
    }
    return false;
}

// Prepares the triangle for this one point; to test many points, keep one OutsideTriangleTest.
bool VelkGeUtils::pointOutsideTriangle(const KoGePoint3d& q, const KoGePoint3d& a, const KoGePoint3d& b,
                                       const KoGePoint3d& c, double tol)
{
    return OutsideTriangleTest(a, b, c).isOutside(q, tol);
}

// The exact opposite of the outside test, so a point up to tol beyond an edge counts as inside.
bool VelkGeUtils::pointInsideTriangle(const KoGePoint3d& q, const KoGePoint3d& a, const KoGePoint3d& b,
                                      const KoGePoint3d& c, double tol)
{
    return !pointOutsideTriangle(q, a, b, c, tol);
}

// Solved relative to a, then moved back; z is set to 0. For (0,0), (4,0), (0,2) twiceArea is 8, d
// is 16 and the centre is (32/16, 16/16) = (2,1). tol bounds twice the area, and centre is
// untouched when the corners are too nearly collinear.
bool VelkGeUtils::circumcenter(const KoGePoint3d& a, const KoGePoint3d& b, const KoGePoint3d& c, KoGePoint3d& centre,
                               double tol)
{
    const double bx = b.x - a.x;
    const double by = b.y - a.y;
    const double cx = c.x - a.x;
    const double cy = c.y - a.y;
    const double twiceArea = VelkPreciseMath::cross(bx, by, cx, cy);
    if (!(std::fabs(twiceArea) > tol)) return false;
    const double bSq = bx * bx + by * by;
    const double cSq = cx * cx + cy * cy;
    const double d = 2.0 * twiceArea;
    centre.set(a.x + (cy * bSq - by * cSq) / d, a.y + (bx * cSq - cx * bSq) / d, 0.0);
    return true;
}

// Not scaled to unit length: its length is twice the triangle's area in space, and its z is twice
// the signed plan area.
KoGeVector3d VelkGeUtils::getNormal(const KoGePoint3d& a, const KoGePoint3d& b, const KoGePoint3d& c)
{
    return (b - a).crossProduct(c - a);
}

// Rise over run, read from the normal: (3, 4, 5) gives 5/5 = 1. tol is compared with the unscaled
// normal's z, which is twice the plan area, so very small triangles can also count as vertical.
double VelkGeUtils::getSlope(const KoGePoint3d& a, const KoGePoint3d& b, const KoGePoint3d& c, double tol)
{
    const KoGeVector3d n = getNormal(a, b, c);
    if (std::fabs(n.z) <= tol) return kVerticalSlope;
    return std::hypot(n.x, n.y) / std::fabs(n.z);
}

double VelkGeUtils::getDirection(const KoGePoint3d& a, const KoGePoint3d& b, const KoGePoint3d& c, bool uphill)
{
    KoGeVector3d n = getNormal(a, b, c);
    // Flat and vertical triangles have no direction here; their 0 looks the same as a direction
    // along the x axis.
    if (n.z == 0.0 || (n.x == 0.0 && n.y == 0.0)) return 0.0;
    // With the normal pointing up, its plan part points downhill.
    if (n.z < 0.0) n = -n;
    if (uphill) n = -n;
    double angleRad = std::atan2(n.y, n.x);
    if (angleRad < 0.0) angleRad += 2.0 * std::numbers::pi;
    // Adding a full turn to a tiny negative angle can round to exactly 2 pi, which must become 0
    // to keep the result below a full turn.
    return angleRad >= 2.0 * std::numbers::pi ? 0.0 : angleRad;
}

double VelkGeUtils::distance2d(const KoGePoint3d& p, const KoGePoint3d& q)
{
    return std::hypot(p.x - q.x, p.y - q.y);
}

// Saves the square root where distances are only compared or squared anyway.
double VelkGeUtils::distanceSquared2d(const KoGePoint3d& p, const KoGePoint3d& q)
{
    const double dx = p.x - q.x;
    const double dy = p.y - q.y;
    return dx * dx + dy * dy;
}

bool VelkGeUtils::intersectRayWithTriangle(const KoGePoint3d& a, const KoGePoint3d& b, const KoGePoint3d& c,
                                           const KoGePoint3d& origin, const KoGeVector3d& direction, KoGePoint3d* hit)
{
    // Moeller-Trumbore on the closed triangle; the parallel test is relative to the sizes involved.
    const KoGeVector3d e1 = b - a;
    const KoGeVector3d e2 = c - a;
    const KoGeVector3d p = direction.crossProduct(e2);
    const double det = e1.dotProduct(p);
    const double scale = e1.length() * e2.length() * direction.length();
    if (!(std::fabs(det) > 1e-14 * scale)) return false;
    const KoGeVector3d s = origin - a;
    // u and v are the hit's shares along a-b and a-c; inside the triangle both are at least 0 and
    // their sum is at most 1.
    const double u = s.dotProduct(p) / det;
    if (u < 0.0 || u > 1.0) return false;
    const KoGeVector3d q = s.crossProduct(e1);
    const double v = direction.dotProduct(q) / det;
    if (v < 0.0 || u + v > 1.0) return false;
    const double t = e2.dotProduct(q) / det;
    // A negative t is a hit behind the origin. t counts in lengths of direction, which need not be
    // a unit vector.
    if (!(t >= 0.0)) return false;
    if (hit) *hit = origin + direction * t;
    return true;
}

double VelkGeUtils::getClosest3DPointToTriangle(const KoGePoint3d& p, const KoGePoint3d triangle[3],
                                                KoGePoint3d& closest)
{
    const KoGePoint3d& a = triangle[0];
    const KoGePoint3d& b = triangle[1];
    const KoGePoint3d& c = triangle[2];
    const KoGeVector3d n = getNormal(a, b, c);
    const double nSq = n.lengthSqrd();
    if (nSq > 0.0) {
        // The foot on the plane is the answer when it lies in the triangle (all sub-normals agree).
        const KoGePoint3d foot = p - n * ((p - a).dotProduct(n) / nSq);
        if (getNormal(a, b, foot).dotProduct(n) >= 0.0 && getNormal(b, c, foot).dotProduct(n) >= 0.0 &&
            getNormal(c, a, foot).dotProduct(n) >= 0.0) {
            closest = foot;
            return p.distanceTo(foot);
        }
    }
    // Reached when the foot falls outside the triangle, and also for a triangle without area,
    // whose normal is zero. The nearest point then lies on an edge.
    double best = std::numeric_limits<double>::infinity();
    for (int k = 0; k < 3; ++k) {
        const KoGePoint3d candidate = closestOnSegment3d(p, triangle[k], triangle[(k + 1) % 3]);
        const double dist = p.distanceTo(candidate);
        if (dist < best) {
            best = dist;
            closest = candidate;
        }
    }
    return best;
}

bool VelkGeUtils::clipLineWithBoundingBox(const KoGePoint3d& start, const KoGePoint3d& end, const KoGePoint3d& min,
                                          const KoGePoint3d& max, KoGePoint3d& clippedStart, KoGePoint3d& clippedEnd)
{
    // Liang-Barsky in plan.
    const KoGeVector3d d = end - start;
    // Both ends in the box with a finite plan direction: every parameter would stay at 0 and 1.
    const auto inBox = [&](const KoGePoint3d& p) {
        return p.x - min.x >= 0.0 && max.x - p.x >= 0.0 && p.y - min.y >= 0.0 && max.y - p.y >= 0.0;
    };
    if (inBox(start) && inBox(end) && std::isfinite(d.x) && std::isfinite(d.y)) {
        clippedStart = start;
        clippedEnd = end;
        return true;
    }
    double t0 = 0.0;
    double t1 = 1.0;
    // Narrows t0..t1 to the part of the segment between the two sides. Going from x = -2 to 8 with
    // a box of 0 to 4, ta = 2/10 and tb = 6/10. A segment running the other way gives them in
    // reverse, hence the swap. Without movement on the axis the start alone decides.
    const auto clipAxis = [&](double delta, double lowGap, double highGap) {
        // lowGap = start - min, highGap = max - start along this axis.
        if (delta == 0.0) return lowGap >= 0.0 && highGap >= 0.0;
        double ta = -lowGap / delta;
        double tb = highGap / delta;
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        return t0 <= t1;
    };
    if (!clipAxis(d.x, start.x - min.x, max.x - start.x) || !clipAxis(d.y, start.y - min.y, max.y - start.y))
        return false;
    // An end that was not cut is returned exactly as given, without rounding from recomputing it.
    // A cut end gets its z from the segment; the box's z plays no part.
    clippedStart = t0 > 0.0 ? start + d * t0 : start;
    clippedEnd = t1 < 1.0 ? start + d * t1 : end;
    return true;
}

// The line is y = min.y + offset + slope * (x - min.x), so offset counts from the box's lower left
// corner; for an infinite slope it is a distance in x. Box (0,0)-(10,4) with slope 1 and offset -2
// is entered at (2,0) and left at (6,4). Both points take z from min.
bool VelkGeUtils::intersectLineWith2DBoundingBox(double slope, double offset, const KoGePoint3d& min,
                                                 const KoGePoint3d& max, KoGePoint3d& p, KoGePoint3d& q)
{
    if (std::isinf(slope)) {
        const double x = min.x + offset;
        if (x < min.x || x > max.x) return false;
        p.set(x, min.y, min.z);
        q.set(x, max.y, min.z);
        return true;
    }
    const double y0 = min.y + offset;
    double lowX = min.x;
    double highX = max.x;
    if (slope == 0.0) {
        if (y0 < min.y || y0 > max.y) return false;
    } else {
        double xa = min.x + (min.y - y0) / slope;
        double xb = min.x + (max.y - y0) / slope;
        if (xa > xb) std::swap(xa, xb);
        lowX = std::max(lowX, xa);
        highX = std::min(highX, xb);
        if (!(lowX <= highX)) return false;
    }
    // The x limits come from a division, so the y computed back from them can fall a rounding step
    // outside the box.
    const auto yAt = [&](double x) { return std::clamp(y0 + slope * (x - min.x), min.y, max.y); };
    p.set(lowX, yAt(lowX), min.z);
    q.set(highX, yAt(highX), min.z);
    return true;
}

// Returns 0 for no meeting, 1 for a point and 2 for a common stretch. A non-zero bounded limits
// both to their segments; otherwise they are treated as endless lines. When neither segment is
// shorter than tol, the crossing's z comes from p1-p2, not from q1-q2.
int VelkGeUtils::intersect2d(const KoGePoint3d& p1, const KoGePoint3d& p2, const KoGePoint3d& q1, const KoGePoint3d& q2,
                             int bounded, KoGePoint3d& crossing, double tol)
{
    const double rx = p2.x - p1.x;
    const double ry = p2.y - p1.y;
    const double sx = q2.x - q1.x;
    const double sy = q2.y - q1.y;
    const double rLen = std::hypot(rx, ry);
    const double sLen = std::hypot(sx, sy);
    const auto pointOnP = [&](double t) { return KoGePoint3d(p1.x + rx * t, p1.y + ry * t, p1.z + (p2.z - p1.z) * t); };
    if (rLen <= tol || sLen <= tol) {
        // A degenerate segment meets the other when it lies within tol of it.
        const KoGePoint3d& point = rLen <= tol ? p1 : q1;
        const KoGePoint3d& from = rLen <= tol ? q1 : p1;
        const KoGePoint3d& to = rLen <= tol ? q2 : p2;
        if (distanceToSegment2d(point.x, point.y, from, to) > tol) return 0;
        crossing = point;
        return 1;
    }
    const double denom = VelkPreciseMath::cross(rx, ry, sx, sy);
    const double wx = q1.x - p1.x;
    const double wy = q1.y - p1.y;
    // The cross product is both lengths times the sine of the angle, so this limit is on the angle
    // and not on the size of the segments.
    if (std::fabs(denom) <= 1e-12 * rLen * sLen) {
        // Parallel: the distance of q1 from the line through p1 and p2 tells whether they share
        // that line.
        if (std::fabs(VelkPreciseMath::cross(rx, ry, wx, wy)) / rLen > tol) return 0;
        if (!bounded) {
            crossing = p1;
            return 2;
        }
        // The ends of q as fractions along p. With p from 0 to 10 and q from 4 to 15 on one line,
        // ta = 0.4 and tb = 1.5; the common part runs from 0.4 to 1 and crossing is its start at
        // 4.
        const double ta = (wx * rx + wy * ry) / (rLen * rLen);
        const double tb = ((q2.x - p1.x) * rx + (q2.y - p1.y) * ry) / (rLen * rLen);
        const double slack = tol / rLen;
        const double low = std::max(0.0, std::min(ta, tb));
        const double high = std::min(1.0, std::max(ta, tb));
        if (low > high + slack) return 0;
        crossing = pointOnP(std::min(low, 1.0));
        // A common part no longer than tol counts as a touch at one point.
        return high - low > slack ? 2 : 1;
    }
    double t = VelkPreciseMath::cross(wx, wy, sx, sy) / denom;
    double u = VelkPreciseMath::cross(wx, wy, rx, ry) / denom;
    if (bounded) {
        // tol is a length and t a fraction, so each segment needs its own slack: 0.01 on a length
        // of 10 is 0.001.
        const double tSlack = tol / rLen;
        const double uSlack = tol / sLen;
        if (t < -tSlack || t > 1.0 + tSlack || u < -uSlack || u > 1.0 + uSlack) return 0;
        // A hit accepted through the slack is moved back onto p's nearer end.
        t = std::clamp(t, 0.0, 1.0);
    }
    crossing = pointOnP(t);
    return 1;
}

// Adds to crossings without clearing it. Parallel lines give 0, and so does the same line given
// twice.
int VelkGeUtils::intersect(const VelkGeLine2d& first, const VelkGeLine2d& second, KoArray<KoGePoint2d>& crossings)
{
    if (first.isDegenerate() || second.isDegenerate()) return 0;
    const KoGeVector2d r = first.direction();
    const KoGeVector2d s = second.direction();
    const double denom = VelkPreciseMath::cross(r.x, r.y, s.x, s.y);
    if (std::fabs(denom) <= 1e-12 * r.length() * s.length()) return 0;
    const KoGeVector2d w = second.startPoint() - first.startPoint();
    crossings.append(first.evalPoint(VelkPreciseMath::cross(w.x, w.y, s.x, s.y) / denom));
    return 1;
}
