/*
 * Computes reference answers for plan geometry: winding, distance, segment contact, clipped areas
 * and prism volumes. The clipping functions cut the polygon by one triangle edge at a time and
 * then sum signed areas or integrals over the ring that is left. Everything is a pure function of
 * its arguments except makeStarPolygon, which advances the caller's generator. Orientation matters
 * throughout: counter-clockwise is positive, and the clippers first turn the triangle that way so
 * that inside means a non-negative side value.
 */
#include "support/VelkGeometryOracles.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velktest {

KoArray<KoGePoint3d> makeStarPolygon(std::mt19937& rng, int n, const KoGePoint3d& centre, int radius)
{
    std::uniform_int_distribution<int> r(radius / 4, radius);
    KoArray<KoGePoint3d> polygon;
    for (int k = 0; k < n; ++k) {
        // Angles sit at the middle of n equal sectors and grow with k, which gives the
        // counter-clockwise order. With n = 4 and a drawn length of 8, the first vertex is at 45
        // degrees and 5.66 rounds to an offset of (6, 6).
        const double angle = 2.0 * std::numbers::pi * (k + 0.5) / n;
        // One draw per vertex, so the same generator state gives the same polygon.
        const double len = r(rng);
        polygon.append(
            {centre.x + std::round(len * std::cos(angle)), centre.y + std::round(len * std::sin(angle)), 0.0});
    }
    return polygon;
}

KoArray<KoGePoint3d> makePolygon(const std::vector<KoGePoint3d>& points)
{
    KoArray<KoGePoint3d> polygon;
    for (const auto& p : points) polygon.append(p);
    return polygon;
}

int windingNumber(double x, double y, const KoArray<KoGePoint3d>& polygon)
{
    int winding = 0;
    const int n = polygon.length();
    for (int k = 0; k < n; ++k) {
        const KoGePoint3d& a = polygon[k];
        const KoGePoint3d& b = polygon[(k + 1) % n];
        // Positive when the point is left of a to b. The operands are widened before subtracting,
        // so the differences are not rounded to double first.
        const long double side = (static_cast<long double>(b.x) - a.x) * (static_cast<long double>(y) - a.y) -
                                 (static_cast<long double>(x) - a.x) * (static_cast<long double>(b.y) - a.y);
        // An edge includes its lower end and excludes its upper one, so a vertex level with the
        // point is not counted twice and horizontal edges are not counted. For the square (0, 0)
        // to (4, 4) and the point (1, 2), only the right edge counts, with side 12, giving 1.
        if (a.y <= y && b.y > y && side > 0) ++winding;
        if (a.y > y && b.y <= y && side < 0) --winding;
    }
    return winding;
}

double distanceToBorder(double x, double y, const KoArray<KoGePoint3d>& polygon)
{
    double best = INFINITY;
    const int n = polygon.length();
    for (int k = 0; k < n; ++k) {
        const KoGePoint3d& a = polygon[k];
        const KoGePoint3d& b = polygon[(k + 1) % n];
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double lenSq = dx * dx + dy * dy;
        // Projects the point on the edge and clamps to its ends. A zero-length edge takes t = 0
        // and is measured as a point; an empty polygon leaves the result infinite.
        const double t = lenSq > 0 ? std::clamp(((x - a.x) * dx + (y - a.y) * dy) / lenSq, 0.0, 1.0) : 0.0;
        best = std::min(best, std::hypot(x - a.x - t * dx, y - a.y - t * dy));
    }
    return best;
}

namespace {
using Wide = __int128;
int sign(Wide v)
{
    return v > 0 ? 1 : v < 0 ? -1 : 0;
}
int orientSign(const KoGePoint3d& a, const KoGePoint3d& b, const KoGePoint3d& c)
{
    // The casts drop fractions, hence the need for integers. Coordinates up to 2^53 give products
    // up to 2^108, well within 128 bits.
    const auto ax = static_cast<Wide>(a.x), ay = static_cast<Wide>(a.y);
    return sign((static_cast<Wide>(b.x) - ax) * (static_cast<Wide>(c.y) - ay) -
                (static_cast<Wide>(b.y) - ay) * (static_cast<Wide>(c.x) - ax));
}
bool onSegment(const KoGePoint3d& a, const KoGePoint3d& b, const KoGePoint3d& p)
{
    // Once the three points are collinear, the bounding box test is enough to place p between the
    // ends.
    return orientSign(a, b, p) == 0 && std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) &&
           std::min(a.y, b.y) <= p.y && p.y <= std::max(a.y, b.y);
}
} // namespace

bool integerSegmentsMeet(const KoGePoint3d& a, const KoGePoint3d& b, const KoGePoint3d& c, const KoGePoint3d& d)
{
    const int o1 = orientSign(a, b, c), o2 = orientSign(a, b, d), o3 = orientSign(c, d, a), o4 = orientSign(c, d, b);
    // Opposite signs on both segments mean a proper crossing. Any other contact, including
    // collinear overlap, puts an end of one segment on the other: (0, 0)-(4, 0) and (2, 0)-(6, 0)
    // have four zero signs and meet at (2, 0).
    if (o1 * o2 < 0 && o3 * o4 < 0) return true;
    return onSegment(a, b, c) || onSegment(a, b, d) || onSegment(c, d, a) || onSegment(c, d, b);
}

double shoelaceArea(const std::vector<KoGePoint3d>& ring)
{
    // Signed, positive for a counter-clockwise ring; the closing edge is implied, and an empty
    // ring gives 0.
    long double twice = 0;
    for (std::size_t k = 0; k < ring.size(); ++k) {
        const auto& a = ring[k];
        const auto& b = ring[(k + 1) % ring.size()];
        twice += static_cast<long double>(a.x) * b.y - static_cast<long double>(b.x) * a.y;
    }
    return static_cast<double>(twice / 2);
}

double triangleIntersectionArea(const KoGePoint3d& a, const KoGePoint3d& b, const KoGePoint3d& c,
                                const KoArray<KoGePoint3d>& polygon)
{
    // Work relative to a so that offsets do not cost precision.
    std::vector<KoGePoint3d> ring;
    for (const auto& p : polygon) ring.push_back({p.x - a.x, p.y - a.y, 0.0});
    std::vector<KoGePoint3d> tri = {{0, 0, 0}, {b.x - a.x, b.y - a.y, 0}, {c.x - a.x, c.y - a.y, 0}};
    // The cuts keep the left side of each edge, so a clockwise triangle has to be turned first or
    // it would keep the outside.
    if (shoelaceArea(tri) < 0) std::swap(tri[1], tri[2]);
    for (int k = 0; k < 3; ++k) {
        const KoGePoint3d p = tri[k], q = tri[(k + 1) % 3];
        const auto side = [&](const KoGePoint3d& r) { return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x); };
        std::vector<KoGePoint3d> out;
        for (std::size_t i = 0; i < ring.size(); ++i) {
            const KoGePoint3d& s = ring[i];
            const KoGePoint3d& e = ring[(i + 1) % ring.size()];
            const double ss = side(s), se = side(e);
            if (ss >= 0) out.push_back(s);
            // The signs differ here, so ss - se cannot be zero. With ss = 3 and se = -1 the cut is
            // at t = 0.75. A start exactly on the line may be added twice, which adds no area.
            if ((ss >= 0) != (se >= 0)) {
                const double t = ss / (ss - se);
                out.push_back({s.x + t * (e.x - s.x), s.y + t * (e.y - s.y), 0.0});
            }
        }
        ring.swap(out);
        if (ring.empty()) return 0.0;
    }
    // The polygon may have come in either direction, so the sign is dropped.
    return std::fabs(shoelaceArea(ring));
}

namespace {

struct PlanPoint {
    long double x, y;
};
using PlanRing = std::vector<PlanPoint>;

// Keeps the part of the ring where the linear function side() is not negative.
template <typename Side>
PlanRing keepNonNegative(const PlanRing& ring, Side side)
{
    PlanRing out;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const PlanPoint& s = ring[i];
        const PlanPoint& e = ring[(i + 1) % ring.size()];
        const long double ss = side(s), se = side(e);
        if (ss >= 0) out.push_back(s);
        if ((ss >= 0) != (se >= 0)) {
            const long double t = ss / (ss - se);
            out.push_back({s.x + t * (e.x - s.x), s.y + t * (e.y - s.y)});
        }
    }
    return out;
}

// The integral of f over the ring (signed by its turn), fanned from its first point; f is linear,
// so each fan triangle gives its area times the mean of f at its corners.
template <typename F>
long double integrate(const PlanRing& ring, F f)
{
    long double sum = 0;
    // Written as k + 1 < size so that an empty ring does not wrap around; fewer than three points
    // integrate to 0. For (0, 0), (2, 0), (0, 2) and f = x, the area 2 times the mean 2/3 gives
    // 4/3.
    for (std::size_t k = 1; k + 1 < ring.size(); ++k) {
        const PlanPoint &p = ring[0], &q = ring[k], &r = ring[k + 1];
        const long double twice = (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
        sum += twice / 2 * (f(p) + f(q) + f(r)) / 3;
    }
    return sum;
}

} // namespace

PrismVolumes clippedPrismVolumes(const KoGePoint3d& a, const KoGePoint3d& b, const KoGePoint3d& c,
                                 const KoArray<KoGePoint3d>& polygon, double datum)
{
    using LD = long double;
    PlanPoint tri[3] = {{0, 0}, {LD(b.x) - a.x, LD(b.y) - a.y}, {LD(c.x) - a.x, LD(c.y) - a.y}};
    LD tz[3] = {LD(a.z), LD(b.z), LD(c.z)};
    const LD turn = tri[1].x * tri[2].y - tri[1].y * tri[2].x;
    // A triangle with no plan area has no plane over the plan, and det below would be zero; all
    // volumes are then 0.
    if (turn == 0) return {};
    const int sign = turn > 0 ? 1 : -1;
    if (sign < 0) {
        std::swap(tri[1], tri[2]);
        // Heights must move with their corners, or the plane would be fitted to the wrong points.
        std::swap(tz[1], tz[2]);
    }
    PlanRing ring;
    for (const auto& p : polygon) ring.push_back({LD(p.x) - a.x, LD(p.y) - a.y});
    // Makes the ring counter-clockwise, so the integrals are non-negative and the triangle's turn
    // alone decides the sign of the result.
    if (integrate(ring, [](const PlanPoint&) { return LD(1); }) < 0) std::reverse(ring.begin(), ring.end());
    for (int k = 0; k < 3; ++k) {
        const PlanPoint p = tri[k], q = tri[(k + 1) % 3];
        ring = keepNonNegative(
            ring, [&](const PlanPoint& r) { return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x); });
        if (ring.empty()) return {};
    }
    // The plane z = z0 + gx x + gy y by Cramer's rule on the (counter-clockwise) corners.
    const LD det = tri[1].x * tri[2].y - tri[1].y * tri[2].x;
    const LD gx = ((tz[1] - tz[0]) * tri[2].y - (tz[2] - tz[0]) * tri[1].y) / det;
    const LD gy = ((tz[2] - tz[0]) * tri[1].x - (tz[1] - tz[0]) * tri[2].x) / det;
    // Height above the datum. For corners (0, 0, -1), (2, 0, 1), (0, 2, -1) and datum 0 it is x -
    // 1, so above is 1/6 and below is 5/6, and their difference is the whole integral, -2/3.
    const auto height = [&](const PlanPoint& p) { return tz[0] - datum + gx * p.x + gy * p.y; };
    const auto depth = [&](const PlanPoint& p) { return -height(p); };
    PrismVolumes out;
    out.above = double(sign * integrate(keepNonNegative(ring, height), height));
    // Negating the height selects the other side of the datum and makes its volume positive before
    // the sign is applied.
    out.below = double(sign * integrate(keepNonNegative(ring, depth), depth));
    out.planArea = double(sign * integrate(ring, [](const PlanPoint&) { return LD(1); }));
    return out;
}

PrismVolumes prismVolumes(const KoGePoint3d& a, const KoGePoint3d& b, const KoGePoint3d& c, double datum)
{
    // The triangle serves as its own clip polygon, so its three cuts remove nothing beyond
    // rounding.
    return clippedPrismVolumes(a, b, c, makePolygon({a, b, c}), datum);
}

} // namespace velktest
