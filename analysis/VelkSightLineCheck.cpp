#include "analysis/VelkSightLineCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "VelkSurface.h"
#include "VelkSurfaceTolerances.h"
#include "platform/geometry/KoGeTol.h"

namespace {

using Code = VelkSurface::EnumPointsAlongPolylinePointCode;

// The rounding margin in z of the steady pairs' slope test (see testPiece), and how far the walk
// must have gone past a pair's sample before the pair becomes steady: beyond any step back of a
// walk snapping onto a vertex.
constexpr double kSteadySlack = 1e-6;
constexpr double kSettleDistance = 1e-3;

// point: equal points (gaps, the vertical line); touch: the touching band t, also for equal points
// of the pair tests; crossing: how far past its ends a segment still meets a vertical line.
struct SightTolerances {
    double point = KoGeContext::gTol.equalPoint();
    double touch = 0.1 * VelkSurfaceTolerances::getPointLiesOnPoint();
    double crossing = VelkSurfaceTolerances::getPointLiesOnPoint();
};

bool equalWithin(const KoGePoint3d& a, const KoGePoint3d& b, double tol)
{
    return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol;
}

bool equalInPlanWithin(const KoGePoint3d& a, const KoGePoint3d& b, double tol)
{
    return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol;
}

bool isOffSurface(Code code)
{
    return code == VelkSurface::kStartPointOffSurface || code == VelkSurface::kInteriorPointOffSurface ||
           code == VelkSurface::kEndPointOffSurface;
}

enum class Side : std::uint8_t { kAbove, kTouching, kBelow };

Side sideOf(double sightMinusTerrain, double touch)
{
    return sightMinusTerrain > touch ? Side::kAbove : sightMinusTerrain < -touch ? Side::kBelow : Side::kTouching;
}

// Every point of a check lies on the walk's plan line, so its place on the line is its projection:
// the plan distance from the walk's start. Projecting also places the vertices the walk snaps to
// (up to 1.4e-4 beside the line, and the walk then heads for its end from there): a 3D
// intersection with a vertical line through such a point can miss it and skip the pieces around it.
class PlanLine {
public:
    PlanLine(const KoGePoint3d& start, const KoGePoint3d& end) : m_x0(start.x), m_y0(start.y)
    {
        const double dx = end.x - start.x, dy = end.y - start.y, length = std::hypot(dx, dy);
        m_ex = dx / length;
        m_ey = dy / length;
    }
    double positionOf(const KoGePoint3d& p) const { return (p.x - m_x0) * m_ex + (p.y - m_y0) * m_ey; }

private:
    double m_x0, m_y0, m_ex, m_ey;
};

// A straight segment over the line from a (at position ua) to b (at ub), seen in the line's
// vertical plane.
class SegmentOverLine {
public:
    void set(const KoGePoint3d& a, double ua, const KoGePoint3d& b, double ub, double pointTol)
    {
        m_a = a, m_b = b, m_ua = ua, m_ub = ub;
        m_hasExtent = std::fabs(ub - ua) > pointTol;
        if (!m_hasExtent) return;
        const double perUnit = 1.0 / (ub - ua);
        m_kx = (b.x - a.x) * perUnit, m_ky = (b.y - a.y) * perUnit, m_kz = (b.z - a.z) * perUnit;
    }
    double startAt() const { return m_ua; }
    double endAt() const { return m_ub; }
    bool hasExtent() const { return m_hasExtent; }
    double slope() const { return m_kz; } // rise in z per unit position
    // The segment's point over position u: interpolated between the ends, the nearer end up to
    // slack past it; none farther out or when the segment has no plan extent (a vertical line
    // meets it nowhere or everywhere). at receives the point's position.
    bool pointOver(double u, double slack, KoGePoint3d& point, double& at) const
    {
        if (!m_hasExtent) return false;
        const bool rising = m_ub > m_ua;
        const double lo = rising ? m_ua : m_ub, hi = rising ? m_ub : m_ua;
        if (!(u >= lo - slack && u <= hi + slack)) return false;
        if (u <= lo) {
            point = rising ? m_a : m_b, at = lo;
        } else if (u >= hi) {
            point = rising ? m_b : m_a, at = hi;
        } else {
            const double du = u - m_ua;
            point.set(m_a.x + du * m_kx, m_a.y + du * m_ky, m_a.z + du * m_kz), at = u;
        }
        return true;
    }

private:
    KoGePoint3d m_a, m_b;
    double m_ua = 0.0, m_ub = 0.0;
    double m_kx = 0.0, m_ky = 0.0, m_kz = 0.0;
    bool m_hasExtent = false;
};

// The terrain between two walk points.
struct TerrainPiece {
    KoGePoint3d from, to;
    double fromAt, toAt;
    SegmentOverLine segment;
};

// A sight segment from a sample to an observer, with what the walk has found for it so far.
struct SightPair {
    std::uint32_t sample = 0;
    std::uint32_t observer = 0;
    double sampleAt = 0.0;
    double observerAt = 0.0;
    bool vertical = false; // sample and observer at one plan position (within t)
    bool open = true;
    bool reached = false;
    SegmentOverLine sight; // rebuilt from the sample whenever the pair is tested exactly
    // Past this position the pair may become steady (see testPiece); never for a vertical pair or
    // one whose observer does not lie beyond its sample.
    double steadyFrom = std::numeric_limits<double>::infinity();
};

enum class PairStep : std::uint8_t { kTested, kNotYetReached };

// A steady pair and the slope of its sight line seen from the observer; a heap by this order has
// the least slope in front.
struct SteadyPair {
    double slope;
    std::uint32_t pair;
    bool operator<(const SteadyPair& other) const { return slope > other.slope; }
};

// The state the walk callback works on: the pairs, the previous walk point and the gaps.
class SightLineWalk {
public:
    SightLineWalk(const VelkSightLineRequest& request, VelkSightLineOutcome& outcome);
    bool acceptWalkPoint(const KoGePoint3d& p, Code code);
    bool stoppedByCheck() const { return m_stopped; }
    void markPointsOverGaps();

private:
    void extendGaps(const KoGePoint3d& p);
    void testPiece(const KoGePoint3d& p);
    void releaseSteadyPairs();
    void testSteadyPairs(const TerrainPiece& piece, double hi);
    void testExactPairs(const TerrainPiece& piece);
    void admitPairs(const TerrainPiece& piece);
    void settlePairs(double at);
    PairStep testPairOnPiece(SightPair& pair, const TerrainPiece& piece);
    bool pieceBlocksPair(const SightPair& pair, const KoGePoint3d& x1, const KoGePoint3d& t1, const KoGePoint3d& x2,
                         const KoGePoint3d& t2, KoGePoint3d& blocked) const;
    void rebuildSight(SightPair& pair);
    void markOverGaps(const KoArray<KoGePoint3d>& points, std::vector<bool>& onSurface) const;

    const SightTolerances m_tol;
    const PlanLine m_line;
    KoArray<KoGePoint3d>& m_samples;
    const KoArray<KoGePoint3d>& m_observers;
    const bool m_setZ;
    VelkSightLineOutcome& m_outcome;
    std::vector<SightPair> m_pairs; // sample-major
    std::size_t m_nextPair = 0;     // the first pair whose sample the walk has not come to yet
    std::size_t m_openPairs;        // pairs not blocked
    // The pairs admitted, neither blocked nor reached: those tested exactly on every piece, and per
    // observer the steady ones in a heap by slope, the least first (see testPiece).
    std::vector<std::uint32_t> m_exact;
    std::vector<std::vector<SteadyPair>> m_steady;
    std::vector<double> m_observerAt;
    double m_steadyFrom = -std::numeric_limits<double>::infinity(); // the largest steadyFrom of the steady pairs
    std::vector<std::uint32_t> m_retest;
    KoGePoint3d m_prev;
    double m_prevAt = 0.0;
    bool m_hasPrev = false;
    bool m_lastPieceTested = false;     // the piece that ended at m_prev was tested
    bool m_lastPieceDegenerate = false; // and its ends were equal within t
    bool m_stopped = false;
};

SightLineWalk::SightLineWalk(const VelkSightLineRequest& request, VelkSightLineOutcome& outcome)
    : m_line(request.walkStart, request.walkEnd), m_samples(*request.samples), m_observers(*request.observers),
      m_setZ(request.setZ), m_outcome(outcome)
{
    const int samples = m_samples.length(), observers = m_observers.length();
    m_pairs.reserve(static_cast<std::size_t>(samples) * observers);
    for (int i = 0; i < samples; ++i) {
        for (int j = 0; j < observers; ++j) {
            SightPair pair;
            pair.sample = static_cast<std::uint32_t>(i);
            pair.observer = static_cast<std::uint32_t>(j);
            pair.sampleAt = m_line.positionOf(m_samples[i]);
            pair.observerAt = m_line.positionOf(m_observers[j]);
            pair.vertical = equalInPlanWithin(m_samples[i], m_observers[j], m_tol.touch);
            rebuildSight(pair);
            m_pairs.push_back(pair);
        }
    }
    m_openPairs = m_pairs.size();
    m_steady.resize(static_cast<std::size_t>(observers));
    for (int j = 0; j < observers; ++j) m_observerAt.push_back(m_line.positionOf(m_observers[j]));
}

bool SightLineWalk::acceptWalkPoint(const KoGePoint3d& p, Code code)
{
    if (m_openPairs == 0) {
        m_stopped = true;
        return false;
    }
    // A piece ending off the surface lies over a gap and is not tested.
    const bool tested = m_hasPrev && !isOffSurface(code);
    if (tested) testPiece(p);
    if (m_hasPrev && !tested) extendGaps(p);
    m_prev = p;
    m_prevAt = m_line.positionOf(p);
    m_hasPrev = true;
    m_lastPieceTested = tested;
    return true;
}

void SightLineWalk::extendGaps(const KoGePoint3d& p)
{
    auto& gaps = m_outcome.gaps;
    if (!gaps.empty() && equalWithin(gaps.back().second, m_prev, m_tol.point))
        gaps.back().second = p;
    else
        gaps.emplace_back(m_prev, p);
}

// Most open pairs are steady: tested on the piece before (which was not of zero extent), so the
// sight line is not under the terrain at this piece's start, and far enough from their sample and
// observer that the piece can neither move the sample nor reach the observer. Only the end of the
// piece can block such a pair: where sight minus terrain is below -t, that is where the sight
// line, seen from the observer at plan distance w, rises more gently towards the sample than
// (z - t - observer z) / w. Kept by that slope, least first, the pairs a piece may block are a
// prefix of the heap; they take the exact test, with a margin of kSteadySlack in z for rounding.
// Every other pair takes the exact test on every piece.
void SightLineWalk::testPiece(const KoGePoint3d& p)
{
    TerrainPiece piece{m_prev, p, m_prevAt, m_line.positionOf(p), {}};
    piece.segment.set(piece.from, piece.fromAt, piece.to, piece.toAt, m_tol.point);
    const double lo = std::min(piece.fromAt, piece.toAt), hi = std::max(piece.fromAt, piece.toAt);
    if (!m_lastPieceTested || m_lastPieceDegenerate || lo <= m_steadyFrom) releaseSteadyPairs();
    testSteadyPairs(piece, hi);
    testExactPairs(piece);
    admitPairs(piece);
    settlePairs(piece.toAt);
    m_lastPieceDegenerate = equalWithin(piece.from, piece.to, m_tol.touch);
}

void SightLineWalk::releaseSteadyPairs()
{
    for (auto& heap : m_steady) {
        for (const SteadyPair& steady : heap) m_exact.push_back(steady.pair);
        heap.clear();
    }
    m_steadyFrom = -std::numeric_limits<double>::infinity();
}

void SightLineWalk::testSteadyPairs(const TerrainPiece& piece, double hi)
{
    const double margin = 2.0 * std::max(m_tol.crossing, m_tol.touch);
    for (std::size_t j = 0; j < m_steady.size(); ++j) {
        auto& heap = m_steady[j];
        if (heap.empty()) continue;
        if (hi >= m_observerAt[j] - margin) {
            // Near the observer: exact tests from now on, this piece's among them.
            for (const SteadyPair& steady : heap) m_exact.push_back(steady.pair);
            heap.clear();
            continue;
        }
        const double w = m_observerAt[j] - piece.toAt;
        const double z = m_observers[static_cast<int>(j)].z;
        const double threshold = (piece.to.z - m_tol.touch - z + kSteadySlack) / w;
        m_retest.clear();
        while (!heap.empty() && heap.front().slope <= threshold) {
            std::pop_heap(heap.begin(), heap.end());
            m_retest.push_back(heap.back().pair);
            heap.pop_back();
        }
        for (const std::uint32_t index : m_retest) {
            SightPair& pair = m_pairs[index];
            (void)testPairOnPiece(pair, piece);
            if (!pair.open || pair.reached) continue;
            heap.push_back({-pair.sight.slope(), index});
            std::push_heap(heap.begin(), heap.end());
        }
    }
}

void SightLineWalk::testExactPairs(const TerrainPiece& piece)
{
    bool changed = false;
    for (const std::uint32_t index : m_exact) {
        SightPair& pair = m_pairs[index];
        (void)testPairOnPiece(pair, piece);
        changed |= !pair.open || pair.reached;
    }
    if (changed)
        std::erase_if(m_exact, [&](std::uint32_t index) { return !m_pairs[index].open || m_pairs[index].reached; });
}

// The pairs of the samples this piece has reached, in sample order; the first sample still ahead
// ends the search, as every later one lies farther along the walk.
void SightLineWalk::admitPairs(const TerrainPiece& piece)
{
    while (m_nextPair < m_pairs.size()) {
        SightPair& pair = m_pairs[m_nextPair];
        if (testPairOnPiece(pair, piece) == PairStep::kNotYetReached) return;
        if (pair.open && !pair.reached) m_exact.push_back(static_cast<std::uint32_t>(m_nextPair));
        ++m_nextPair;
    }
}

// Pairs the walk has left behind their sample's neighbourhood become steady.
void SightLineWalk::settlePairs(double at)
{
    std::erase_if(m_exact, [&](std::uint32_t index) {
        SightPair& pair = m_pairs[index];
        if (!(at > pair.steadyFrom + kSettleDistance)) return false;
        auto& heap = m_steady[pair.observer];
        heap.push_back({-pair.sight.slope(), index});
        std::push_heap(heap.begin(), heap.end());
        m_steadyFrom = std::max(m_steadyFrom, pair.steadyFrom);
        return true;
    });
}

// The sight line's points x1, x2 over the piece's terrain points t1, t2: the piece's ends, or the
// sample and the observer where they lie inside it. With setZ the sample takes the terrain's z
// when the walk reaches it.
PairStep SightLineWalk::testPairOnPiece(SightPair& pair, const TerrainPiece& piece)
{
    KoGePoint3d& sample = m_samples[static_cast<int>(pair.sample)];
    const KoGePoint3d& observer = m_observers[static_cast<int>(pair.observer)];
    rebuildSight(pair);
    KoGePoint3d x1, t1 = piece.from;
    double at = 0.0;
    bool hasX1 = pair.sight.pointOver(piece.fromAt, m_tol.crossing, x1, at);
    if (hasX1 && m_setZ && equalWithin(x1, sample, m_tol.touch)) {
        sample.z = piece.from.z;
        rebuildSight(pair);
        (void)pair.sight.pointOver(piece.fromAt, m_tol.crossing, x1, at);
    }
    if (!hasX1) {
        if (!piece.segment.pointOver(pair.sampleAt, m_tol.crossing, t1, at)) return PairStep::kNotYetReached;
        if (m_setZ) {
            sample.z = t1.z;
            rebuildSight(pair);
        }
        x1 = sample;
    }
    KoGePoint3d x2, t2 = piece.to;
    if (pair.sight.pointOver(piece.toAt, m_tol.crossing, x2, at)) {
        pair.reached = equalWithin(x2, observer, m_tol.touch);
    } else if (piece.segment.pointOver(pair.observerAt, m_tol.crossing, t2, at)) {
        x2 = observer;
        pair.reached = true;
    } else {
        x2 = sample;
    }
    KoGePoint3d blocked;
    if (pieceBlocksPair(pair, x1, t1, x2, t2, blocked)) {
        pair.open = false;
        --m_openPairs;
        m_outcome.obstructions[static_cast<int>(pair.sample * m_observers.length() + pair.observer)] = blocked;
    }
    return PairStep::kTested;
}

bool SightLineWalk::pieceBlocksPair(const SightPair& pair, const KoGePoint3d& x1, const KoGePoint3d& t1,
                                    const KoGePoint3d& x2, const KoGePoint3d& t2, KoGePoint3d& blocked) const
{
    const KoGePoint3d& sample = m_samples[static_cast<int>(pair.sample)];
    const KoGePoint3d& observer = m_observers[static_cast<int>(pair.observer)];
    if (pair.vertical) {
        blocked = VelkSightLineCheck::verticalSightObstruction(sample, observer, t1);
        return !equalWithin(blocked, observer, m_tol.touch);
    }
    if (equalWithin(t1, t2, m_tol.touch)) {
        // A piece of no extent blocks only a sample under the ground right there.
        blocked = sample;
        return equalInPlanWithin(sample, t2, m_tol.touch) && t2.z - sample.z > m_tol.touch;
    }
    const double d1 = x1.z - t1.z, d2 = x2.z - t2.z;
    const Side s1 = sideOf(d1, m_tol.touch), s2 = sideOf(d2, m_tol.touch);
    if (s1 != Side::kBelow && s2 != Side::kBelow) return false;
    if (s1 == Side::kAbove || s2 == Side::kAbove) {
        // The sight line crosses the terrain inside the piece: blocked where the two meet.
        blocked = x1 + (x2 - x1) * (d1 / (d1 - d2));
        return true;
    }
    blocked = x1; // at or under the ground at both ends
    return true;
}

void SightLineWalk::rebuildSight(SightPair& pair)
{
    const KoGePoint3d& sample = m_samples[static_cast<int>(pair.sample)];
    pair.sight.set(sample, pair.sampleAt, m_observers[static_cast<int>(pair.observer)], pair.observerAt, m_tol.point);
    if (pair.vertical || !pair.sight.hasExtent() || pair.observerAt <= pair.sampleAt) return;
    pair.steadyFrom = pair.sampleAt + 2.0 * std::max(m_tol.crossing, m_tol.touch);
}

void SightLineWalk::markPointsOverGaps()
{
    markOverGaps(m_samples, m_outcome.sampleOnSurface);
    markOverGaps(m_observers, m_outcome.observerOnSurface);
}

// A gap meets the vertical line through a point when the point's position lies on the gap's plan
// extent, up to the crossing tolerance past its ends; a gap without plan extent meets none.
void SightLineWalk::markOverGaps(const KoArray<KoGePoint3d>& points, std::vector<bool>& onSurface) const
{
    for (const VelkSightGap& gap : m_outcome.gaps) {
        const double a = m_line.positionOf(gap.first), b = m_line.positionOf(gap.second);
        if (std::fabs(b - a) <= m_tol.point) continue;
        const double lo = std::min(a, b) - m_tol.crossing, hi = std::max(a, b) + m_tol.crossing;
        for (int k = 0; k < points.length(); ++k) {
            if (!onSurface[static_cast<std::size_t>(k)]) continue;
            const double at = m_line.positionOf(points[k]);
            if (at >= lo && at <= hi) onSurface[static_cast<std::size_t>(k)] = false;
        }
    }
}

bool sightLineWalkCallback(const KoGePoint3d& point, Code code, void* data)
{
    return static_cast<SightLineWalk*>(data)->acceptWalkPoint(point, code);
}

// Walk start and end at one plan position: the elevation there decides every pair by the vertical
// rule; off the surface nothing blocks.
void checkVerticalLine(VelkSurface& surface, const VelkSightLineRequest& request, VelkSightLineOutcome& outcome)
{
    KoArray<KoGePoint3d>& samples = *request.samples;
    const KoArray<KoGePoint3d>& observers = *request.observers;
    const KoGePoint3d& at = request.walkStart;
    double z = at.z;
    const bool onSurface = surface.findElevationAtXY(at.x, at.y, z) == VelkSurfaceStatus::kOk;
    outcome.sampleOnSurface.assign(static_cast<std::size_t>(samples.length()), onSurface);
    outcome.observerOnSurface.assign(static_cast<std::size_t>(observers.length()), onSurface);
    const KoGePoint3d ground(at.x, at.y, z);
    for (int i = 0; i < samples.length(); ++i) {
        if (onSurface && request.setZ) samples[i].z = z;
        for (int j = 0; j < observers.length(); ++j)
            outcome.obstructions.append(
                onSurface ? VelkSightLineCheck::verticalSightObstruction(samples[i], observers[j], ground)
                          : observers[j]);
    }
}

} // namespace

bool VelkSightLineCheck::checkSightLines(VelkSurface* surface, const VelkSightLineRequest& request,
                                         VelkSightLineOutcome& outcome)
{
    outcome.sampleOnSurface.clear();
    outcome.observerOnSurface.clear();
    outcome.obstructions.setLength(0);
    outcome.gaps.clear();
    if (!surface) return false;
    const SightTolerances tol;
    if (equalInPlanWithin(request.walkStart, request.walkEnd, tol.point)) {
        checkVerticalLine(*surface, request, outcome);
        return true;
    }
    const KoArray<KoGePoint3d>& observers = *request.observers;
    const int samples = request.samples->length();
    for (int i = 0; i < samples; ++i)
        for (int j = 0; j < observers.length(); ++j) outcome.obstructions.append(observers[j]);
    outcome.sampleOnSurface.assign(static_cast<std::size_t>(samples), true);
    outcome.observerOnSurface.assign(static_cast<std::size_t>(observers.length()), true);

    SightLineWalk walk(request, outcome);
    // The walk reports false both when the check stopped it (every pair blocked) and when it failed.
    const bool walked = surface->enumPointsAlongLine(request.walkStart, request.walkEnd, sightLineWalkCallback, &walk);
    if (!walked && !walk.stoppedByCheck()) return false;
    walk.markPointsOverGaps();
    return true;
}

KoGePoint3d VelkSightLineCheck::verticalSightObstruction(const KoGePoint3d& a, const KoGePoint3d& b,
                                                         const KoGePoint3d& s)
{
    const SightTolerances tol;
    if (std::fabs(b.z - a.z) <= tol.point) return b;
    if (s.z - a.z > tol.touch) return a;
    if (s.z - b.z <= tol.touch) return b;
    if (a.z - s.z <= tol.touch) return a;
    // From above the ground down to under it: blocked where the segment reaches the ground.
    const double f = (s.z - a.z) / (b.z - a.z);
    return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, s.z};
}
