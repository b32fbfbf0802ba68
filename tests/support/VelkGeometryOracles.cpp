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
        const double angle = 2.0 * std::numbers::pi * (k + 0.5) / n;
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
        const long double side = (static_cast<long double>(b.x) - a.x) * (static_cast<long double>(y) - a.y) -
                                 (static_cast<long double>(x) - a.x) * (static_cast<long double>(b.y) - a.y);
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
    const auto ax = static_cast<Wide>(a.x), ay = static_cast<Wide>(a.y);
    return sign((static_cast<Wide>(b.x) - ax) * (static_cast<Wide>(c.y) - ay) -
                (static_cast<Wide>(b.y) - ay) * (static_cast<Wide>(c.x) - ax));
}
bool onSegment(const KoGePoint3d& a, const KoGePoint3d& b, const KoGePoint3d& p)
{
    return orientSign(a, b, p) == 0 && std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) &&
           std::min(a.y, b.y) <= p.y && p.y <= std::max(a.y, b.y);
}
} // namespace

bool integerSegmentsMeet(const KoGePoint3d& a, const KoGePoint3d& b, const KoGePoint3d& c, const KoGePoint3d& d)
{
    const int o1 = orientSign(a, b, c), o2 = orientSign(a, b, d), o3 = orientSign(c, d, a), o4 = orientSign(c, d, b);
    if (o1 * o2 < 0 && o3 * o4 < 0) return true;
    return onSegment(a, b, c) || onSegment(a, b, d) || onSegment(c, d, a) || onSegment(c, d, b);
}

double shoelaceArea(const std::vector<KoGePoint3d>& ring)
{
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
            if ((ss >= 0) != (se >= 0)) {
                const double t = ss / (ss - se);
                out.push_back({s.x + t * (e.x - s.x), s.y + t * (e.y - s.y), 0.0});
            }
        }
        ring.swap(out);
        if (ring.empty()) return 0.0;
    }
    return std::fabs(shoelaceArea(ring));
}

} // namespace velktest
