#include "support/VelkGridPolygonOracle.h"

#include <algorithm>
#include <cmath>

#include "support/VelkGeometryOracles.h"
#include "support/VelkGridLineWalkOracle.h"

namespace velktest {

namespace {

constexpr std::int64_t kD = kLatticeDenominator;

// p / q with q > 0, compared exactly.
struct Fraction {
    std::int64_t p, q;
};
bool less(const Fraction& x, const Fraction& y)
{
    return x.p * y.q < y.p * x.q;
}

// The open interval of t in which from + t * delta lies strictly between lo and hi; false when no t
// does (a constant coordinate outside), all t for a constant coordinate inside (unbounded).
bool slab(std::int64_t from, std::int64_t delta, std::int64_t lo, std::int64_t hi, Fraction& low, Fraction& high,
          bool& bounded)
{
    bounded = delta != 0;
    if (delta == 0) return from > lo && from < hi;
    Fraction a{lo - from, delta}, b{hi - from, delta};
    if (delta < 0) {
        a = {from - lo, -delta};
        b = {from - hi, -delta};
        std::swap(a, b);
    }
    low = a;
    high = b;
    return true;
}

bool segmentMeetsOpenCell(const LatticeVertex& s, const LatticeVertex& e, std::int64_t i, std::int64_t j)
{
    Fraction low{0, 1}, high{1, 1};
    bool lowOpen = false, highOpen = false;
    const auto cut = [&](std::int64_t from, std::int64_t delta, std::int64_t lo, std::int64_t hi) {
        Fraction a, b;
        bool bounded;
        if (!slab(from, delta, lo, hi, a, b, bounded)) return false;
        if (!bounded) return true;
        if (!less(a, low)) low = a, lowOpen = true;
        if (!less(high, b)) high = b, highOpen = true;
        return true;
    };
    if (!cut(s.a, e.a - s.a, i * kD, (i + 1) * kD) || !cut(s.b, e.b - s.b, j * kD, (j + 1) * kD)) return false;
    // [0, 1] cut by open intervals: empty when the bounds meet and either is open.
    if (less(high, low)) return false;
    return less(low, high) || (!lowOpen && !highOpen);
}

// Even-odd inclusion of a point that is not on the border.
bool pointInside(const LatticePolygon& polygon, std::int64_t x, std::int64_t y)
{
    bool in = false;
    const std::size_t n = polygon.size();
    for (std::size_t k = 0; k < n; ++k) {
        const LatticeVertex& p = polygon[k];
        const LatticeVertex& q = polygon[(k + 1) % n];
        if ((p.b > y) == (q.b > y)) continue;
        // The edge crosses the horizontal through y right of x when (x, y) lies on the edge's left
        // for an upward edge (right for a downward one).
        const std::int64_t cross = (q.a - p.a) * (y - p.b) - (x - p.a) * (q.b - p.b);
        if ((q.b > p.b) == (cross > 0)) in = !in;
    }
    return in;
}

KoGePoint3d asPoint(const LatticeVertex& v)
{
    return {double(v.a), double(v.b), 0.0};
}

} // namespace

CellSide classifyCell(const LatticePolygon& polygon, std::int64_t i, std::int64_t j)
{
    const std::size_t n = polygon.size();
    for (std::size_t k = 0; k < n; ++k)
        if (segmentMeetsOpenCell(polygon[k], polygon[(k + 1) % n], i, j)) return CellSide::kCrossed;
    return pointInside(polygon, i * kD + kD / 2, j * kD + kD / 2) ? CellSide::kInside : CellSide::kOutside;
}

bool isSimpleLatticePolygon(const LatticePolygon& polygon)
{
    const std::size_t n = polygon.size();
    if (n < 3) return false;
    for (std::size_t k = 0; k < n; ++k)
        for (std::size_t m = k + 1; m < n; ++m) {
            const bool neighbours = m == k + 1 || (k == 0 && m == n - 1);
            const LatticeVertex &a = polygon[k], &b = polygon[(k + 1) % n];
            const LatticeVertex &c = polygon[m], &d = polygon[(m + 1) % n];
            if (!neighbours) {
                if (integerSegmentsMeet(asPoint(a), asPoint(b), asPoint(c), asPoint(d))) return false;
                continue;
            }
            // Neighbours share one vertex; they must not fold back over each other.
            const LatticeVertex& shared = m == k + 1 ? b : a;
            const LatticeVertex& u = m == k + 1 ? a : b;
            const LatticeVertex& w = m == k + 1 ? d : c;
            const std::int64_t cross = (u.a - shared.a) * (w.b - shared.b) - (u.b - shared.b) * (w.a - shared.a);
            const std::int64_t dot = (u.a - shared.a) * (w.a - shared.a) + (u.b - shared.b) * (w.b - shared.b);
            if (cross == 0 && dot > 0) return false;
        }
    return true;
}

LatticePolygon randomLatticePolygon(std::mt19937& rng, std::int64_t side)
{
    std::uniform_int_distribution<int> count(3, 12), radius(6, 120);
    std::uniform_int_distribution<std::int64_t> centre(-16, kD * side + 16);
    std::bernoulli_distribution snap(0.25);
    const KoArray<KoGePoint3d> star =
        makeStarPolygon(rng, count(rng), KoGePoint3d(double(centre(rng)), double(centre(rng)), 0), radius(rng));
    LatticePolygon polygon;
    for (const KoGePoint3d& p : star) {
        LatticeVertex v{std::int64_t(p.x), std::int64_t(p.y)};
        if (snap(rng)) v.a = kD * std::int64_t(std::round(p.x / kD));
        if (snap(rng)) v.b = kD * std::int64_t(std::round(p.y / kD));
        if (!polygon.empty() && polygon.back().a == v.a && polygon.back().b == v.b) continue;
        polygon.push_back(v);
    }
    if (polygon.size() > 1 && polygon.back().a == polygon.front().a && polygon.back().b == polygon.front().b)
        polygon.pop_back();
    return polygon;
}

KoArray<KoGePoint3d> latticePolygonToWorld(const VelkSurfaceGridGeometry& geometry, const LatticePolygon& polygon)
{
    KoArray<KoGePoint3d> world;
    for (const LatticeVertex& v : polygon) {
        double x, y;
        latticeToWorld(geometry, double(v.a) / kD, double(v.b) / kD, x, y);
        world.append(KoGePoint3d(x, y, 0.0));
    }
    return world;
}

} // namespace velktest
