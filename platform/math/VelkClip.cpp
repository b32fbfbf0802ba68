/*
 * Cuts a segment where it meets a polygon's border in x and y, and passes the pieces to a callback
 * for their side. go converts both ends to the ring's local coordinates, findBreaks collects the
 * parameters where the side can change, and each stretch between two breaks is classified at its
 * middle. Neighbouring stretches on one side are joined before delivery, with points rebuilt from
 * the original 3D ends. The working vectors belong to the call, so a callback can call go again
 * without disturbing them.
 */
#include "platform/math/VelkClip.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/math/VelkPolygonRing.h"
#include "platform/math/VelkPreciseMath.h"

namespace {

// A stretch of the segment lying on a polygon edge; low and high are parameters from 0 at its
// start to 1 at its end.
struct Coincidence {
    double low;
    double high;
    bool interiorOnLeft; // of the segment, along this stretch
};

// The parameters along a-b (local coordinates) where the segment meets the ring's border, and the
// stretches where it runs along an edge.
void findBreaks(const VelkPolygonRing& ring, const KoGePoint2d& a, const KoGePoint2d& b, std::vector<double>& breaks,
                std::vector<Coincidence>& along)
{
    const KoGeVector2d ab = b - a;
    // The divisions below need a and b to differ; go handles equal ends before calling.
    const double len = ab.length();
    const double tol = ring.tolerance();
    std::vector<std::int32_t> edges;
    ring.collectEdgesNear(a, b, edges);
    const bool ccw = ring.signedArea() > 0.0;
    for (const std::int32_t e : edges) {
        const KoGePoint2d& p = ring.local(e);
        const KoGePoint2d& q = ring.localNext(e);
        // dp and dq are the signed distances of the edge's ends from the line through a and b,
        // positive on its left; tp and tq are their positions along it, with 0 at a and 1 at b.
        const double dp = VelkPreciseMath::cross(ab.x, ab.y, p.x - a.x, p.y - a.y) / len;
        const double dq = VelkPreciseMath::cross(ab.x, ab.y, q.x - a.x, q.y - a.y) / len;
        const double tp = (p - a).dotProduct(ab) / (len * len);
        const double tq = (q - a).dotProduct(ab) / (len * len);
        const bool pOn = std::fabs(dp) <= tol;
        const bool qOn = std::fabs(dq) <= tol;
        if (pOn && qOn) {
            const double low = std::max(0.0, std::min(tp, tq));
            const double high = std::min(1.0, std::max(tp, tq));
            // The edge lies on the segment's line but wholly before a or after b.
            if (low > high) continue;
            breaks.push_back(low);
            breaks.push_back(high);
            // The edge runs with the segment when tq > tp; the interior is left of a ccw ring's edges.
            if (high > low) along.push_back({low, high, (tq > tp) == ccw});
            continue;
        }
        if (pOn && tp >= 0.0 && tp <= 1.0) breaks.push_back(tp);
        if (qOn && tq >= 0.0 && tq <= 1.0) breaks.push_back(tq);
        if (!pOn && !qOn && ((dp < 0.0) != (dq < 0.0))) {
            // Linear interpolation to where the distance is zero: dp = 2, dq = -1, tp = 0.2 and tq
            // = 0.5 give t = 0.2 + 0.3 * 2/3 = 0.4. The signs differ and neither end is within the
            // tolerance, so dp - dq cannot be zero.
            const double t = tp + (tq - tp) * (dp / (dp - dq));
            if (t >= 0.0 && t <= 1.0) breaks.push_back(t);
        }
    }
    breaks.push_back(0.0);
    breaks.push_back(1.0);
    std::sort(breaks.begin(), breaks.end());
    // Breaks closer than the tolerance are one break.
    const double merge = tol / len;
    std::vector<double> kept;
    for (const double t : breaks)
        if (kept.empty() || t - kept.back() > merge) kept.push_back(t);
    // The end must stay exactly 1. With a merge width of 0.01, breaks 0, 0.005, 0.4, 0.995, 1 are
    // first thinned to 0, 0.4, 0.995, and the last is then moved to 1. The size check protects the
    // leading 0 when the whole segment is shorter than the merge width; 1 is appended instead, so
    // at least two breaks remain.
    if (kept.size() > 1 && 1.0 - kept.back() <= merge) kept.back() = 1.0;
    if (kept.back() != 1.0) kept.push_back(1.0);
    kept.front() = 0.0;
    breaks.swap(kept);
}

} // namespace

VelkClip::VelkClip(const KoArray<KoGePoint3d>& polygon, bool borderIsInside)
    : m_ring(std::make_unique<VelkPolygonRing>(polygon)), m_borderIsInside(borderIsInside)
{
}

VelkClip::~VelkClip() = default;

bool VelkClip::isValid() const
{
    return m_ring->isValid();
}

void VelkClip::setInside(PieceCallback callback, void* data)
{
    m_inside = callback;
    m_insideData = data;
}

void VelkClip::setOutside(PieceCallback callback, void* data)
{
    m_outside = callback;
    m_outsideData = data;
}

bool VelkClip::pointInPolygon(const KoGePoint3d& p) const
{
    // An invalid ring contains nothing, even when the border counts as inside.
    if (!m_ring->isValid()) return false;
    const auto side = m_ring->classify(p.x, p.y);
    return side == VelkPolygonRing::Side::kBorder ? m_borderIsInside : side == VelkPolygonRing::Side::kInside;
}

bool VelkClip::go(const KoGePoint3d& start, const KoGePoint3d& end) const
{
    return go(start, end, m_inside, m_insideData, m_outside, m_outsideData);
}

bool VelkClip::go(const KoGePoint3d& start, const KoGePoint3d& end, PieceCallback insideCallback, void* insideData,
                  PieceCallback outsideCallback, void* outsideData) const
{
    const auto deliver = [&](bool inside, const KoGePoint3d& from, const KoGePoint3d& to) {
        const PieceCallback callback = inside ? insideCallback : outsideCallback;
        // A missing callback counts as success, so skipping a side does not stop the split.
        return callback == nullptr || callback(from, to, inside ? insideData : outsideData);
    };
    const KoGePoint2d a = m_ring->toLocal(start.x, start.y);
    const KoGePoint2d b = m_ring->toLocal(end.x, end.y);
    if (!m_ring->isValid()) return deliver(false, start, end);
    // Coordinates whose squares overflow (or are not numbers) cannot be split: outside, whole.
    if (!std::isfinite((b - a).lengthSqrd()) || !std::isfinite(a.asVector().lengthSqrd()))
        return deliver(false, start, end);
    // Only x and y are compared, so a vertical segment also arrives here and is delivered whole,
    // with both its z values.
    if (a == b) return deliver(pointInPolygon(start), start, end);

    std::vector<double> breaks;
    std::vector<Coincidence> along;
    findBreaks(*m_ring, a, b, breaks, along);
    const KoGeVector3d whole = end - start;
    // The exact comparisons with 0 and 1 return the caller's own end points, free of rounding;
    // findBreaks guarantees those two values.
    const auto pointAt = [&](double t) { return t == 0.0 ? start : t == 1.0 ? end : start + whole * t; };

    // Classify every stretch between breaks at its middle, then hand out runs of one side.
    bool runInside = false;
    double runStart = 0.0;
    for (std::size_t k = 0; k + 1 < breaks.size(); ++k) {
        const double mid = 0.5 * (breaks[k] + breaks[k + 1]);
        bool inside = false;
        const auto onEdge = std::find_if(along.begin(), along.end(),
                                         [&](const Coincidence& c) { return c.low <= mid && mid <= c.high; });
        // Stretches on an edge are looked up first, because classifying their middle would only
        // report the border and not which side the interior is on.
        if (onEdge != along.end()) {
            inside = m_allowCoincidentLines ? m_borderIsInside : onEdge->interiorOnLeft;
        } else {
            const auto side = m_ring->classifyLocal(a + (b - a) * mid);
            inside = side == VelkPolygonRing::Side::kBorder ? m_borderIsInside : side == VelkPolygonRing::Side::kInside;
        }
        if (k == 0) {
            runInside = inside;
        } else if (inside != runInside) {
            // A run is delivered only once the side changes. For breaks 0, 0.3, 0.6, 1 with sides
            // outside, inside, inside, this sends 0 to 0.3 outside, and the final return sends 0.3
            // to 1 inside. A false from the callback drops the remaining pieces.
            if (!deliver(runInside, pointAt(runStart), pointAt(breaks[k]))) return false;
            runInside = inside;
            runStart = breaks[k];
        }
    }
    return deliver(runInside, pointAt(runStart), end);
}
