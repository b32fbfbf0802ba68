/*
 * Refines a TIN by working through a queue of candidate triangles. Each one still in the network
 * is walked from its centroid towards its candidate position; then either a point goes in where
 * the walk ends, or the first blocking edge on the way is split. Insertions and deletions judge
 * the triangles they create again through reevaluate, which keeps the queue in step with m_tin.
 * Points inserted at a walk's end are marked and may be removed when a later split lands near
 * them; split points carry no mark and stay. Locks made by set-up are undone last, also after a
 * failure or a cancel.
 */
#include <algorithm>
#include <cmath>
#include <deque>
#include <unordered_set>

#include "platform/geometry/KoGeLineSeg3d.h"
#include "platform/math/VelkGeUtils.h"
#include "platform/utility/VelkProgress.h"
#include "tin/VelkSurfaceTinImp.h"
#include "tin/VelkSurfaceTinTriangleLoc.h"
#include "tin/VelkTinRefiner.h"

namespace {

using Status = VelkSurfaceStatus::Status;
using Loc = VelkSurfaceTinTriangleLoc;

// Once the pass counter reaches this value the waiting pass is no longer swapped in, which bounds
// how often a candidate that keeps being sent back is retried.
constexpr int kMaximumPasses = 10;

// The hints are the vertex numbers of the two ends, for callers whose ends are vertices, such as
// unlockChain; refineCandidate starts at a centroid and gives none.
Status walk(VelkSurfaceTinImp& tin, const KoGePoint3d& from, const KoGePoint3d& to, std::vector<Loc>& records,
            std::uint32_t fromHint = kNoIndex, std::uint32_t toHint = kNoIndex)
{
    return tin.findPointsAlongLine(KoGeLineSeg3d(from, to), &records, nullptr, fromHint, toHint, nullptr, false,
                                   false);
}

// Fills around (cleared first); false when the fan could not be walked whole.
bool trianglesAround(VelkSurfaceTinImp& tin, std::uint32_t point, std::vector<std::uint32_t>& around)
{
    around.clear();
    return tin.enumTrianglesAtPoint(
        point,
        [](std::uint32_t tri, void* user) {
            static_cast<std::vector<std::uint32_t>*>(user)->push_back(tri);
            return true;
        },
        &around, VelkSurfaceTin::kClockwise);
}

// The share of the candidates handled so far, in percent: never above 100, never below the last.
class RefineProgress {
public:
    explicit RefineProgress(bool report, std::size_t candidates) : m_report(report), m_expected(double(candidates))
    {
        if (m_report) VelkProgress::setProgressStart(L"refining", 100, 1);
    }
    ~RefineProgress()
    {
        if (m_report) VelkProgress::setProgressEnd();
    }
    // A copy would end the progress display a second time when it is destroyed.
    RefineProgress(const RefineProgress&) = delete;
    RefineProgress& operator=(const RefineProgress&) = delete;

    void handled()
    {
        // Counts in hundredths, so the quotient is already a percentage: 10 of 50 candidates give
        // 1000 / 50 = 20. If the queue then grows to 100, the eleventh gives 11, and the maximum
        // below keeps 20 on display.
        m_total += 100.0;
        const double share = m_expected > 0.0 ? m_total / m_expected : 100.0;
        m_percent = std::max(m_percent, static_cast<std::uint32_t>(std::clamp(share, 0.0, 100.0)));
        if (m_report) VelkProgress::setProgressStatus(m_percent);
    }
    // The queue grew or shrank by the candidates one step added or removed.
    void expect(double change) { m_expected += change; }

private:
    bool m_report;
    double m_expected;
    double m_total = 0.0;
    std::uint32_t m_percent = 0;
};

} // namespace

VelkSurfaceStatus::Status VelkTinRefiner::refine()
{
    if (const Status st = setUp(); st != VelkSurfaceStatus::kOk) {
        // The points set-up inserted stay; its locks would constrain the TIN for good.
        (void)unlockSetUpEdges();
        return st;
    }
    Status loop = VelkSurfaceStatus::kOk;
    {
        // The inner scope ends the progress display before the locks are undone.
        RefineProgress progress(m_tin->progressInLoading(), m_queue.currentPassSize());
        while (loop == VelkSurfaceStatus::kOk) {
            // Read before a pass exchange, so that a pass swapped in counts as growth. With 10
            // waiting, the pop leaves 9; if refinement adds 3, the change is 12 + 1 - 10 = 3, the
            // 1 standing for the popped candidate. After an exchange the start is 0, and a pass of
            // 5 adds 4 + 1 - 0 = 5.
            const std::size_t sizeAtStart = m_queue.currentPassSize();
            // A candidate sent back (its point on a vertex) is tried again in a later pass.
            if (m_queue.currentPassEmpty()) {
                m_queue.incrementPassCounter();
                if (m_queue.passCounter() < kMaximumPasses) m_queue.exchangePasses();
            }
            std::optional<VelkTinRefineCandidate> candidate = m_queue.pop();
            if (!candidate) break;
            progress.handled();
            // Cancelling keeps the points inserted so far and still undoes the set-up's locks.
            if (VelkProgress::pollCanceled()) break;
            loop = refineCandidate(*candidate);
            progress.expect(double(m_queue.currentPassSize()) + 1.0 - double(sizeAtStart));
        }
    }
    const Status unlocked = unlockSetUpEdges();
    return loop != VelkSurfaceStatus::kOk ? loop : unlocked;
}

// Handles one candidate with at most one kind of edit: a point at the walk's end or a split of the
// first blocking edge, not both. The records live in a member reused between calls, so the helpers
// that edit the TIN take their location by value.
VelkSurfaceStatus::Status VelkTinRefiner::refineCandidate(const VelkTinRefineCandidate& candidate)
{
    const std::uint32_t tri = candidate.triangle;
    // Earlier edits may have taken the triangle out of the network; its candidate is then dropped
    // without an error.
    if (!m_tin->isInNetwork(tri)) return VelkSurfaceStatus::kOk;
    std::vector<Loc>& records = m_walkRecords;
    // The walk's ends are located from the candidate's triangle, not from wherever the last walk ended.
    m_tin->rememberFoundTriangle(tri);
    const Status walked = walk(*m_tin, m_tin->getCentroid(tri), walkTarget(candidate), records);
    if (walked != VelkSurfaceStatus::kOk) return walked;
    if (records.empty()) return VelkSurfaceStatus::kFailed;
    const Loc& last = records.back();
    // The walk never left its triangle: it has one record inside it, or a start and an end that
    // both name the same triangle. No edge can then block the candidate.
    const bool inOwnTriangle = (records.size() == 1 && !records[0].isOnEdge()) ||
                               (records.size() == 2 && records[0].m_triangle == records[1].m_triangle &&
                                !records[1].isOnEdge());
    if (inOwnTriangle) {
        if (last.isAtPoint()) return insertAtWalkEnd(candidate, last);
        const Loc inside(candidate.x, candidate.y, 0.0, last.m_triangle, VelkSurfaceTin::kNoTriangleEdge,
                         VelkSurfaceTin::kNoTrianglePoint, m_tin);
        return insertAtWalkEnd(candidate, inside);
    }
    for (const Loc& record : records) {
        if (!isBlockingCrossing(record)) continue;
        // A kOk from splitBlockingEdge does not tell whether a point went in, as a skipped split
        // returns it too; the counter does. Judging the triangle again with nothing changed could
        // bring back the same candidate and the same edge without end.
        const std::uint64_t splitsBefore = m_splitPointCount;
        const Status st = splitBlockingEdge(record);
        // The triangle may still be bad once the edge in its way is split: it is judged again, so
        // that it is not left behind when the split lies away from it.
        if (st == VelkSurfaceStatus::kOk && m_splitPointCount != splitsBefore && m_tin->isInNetwork(tri))
            reevaluate(tri, false);
        return st;
    }
    return insertAtWalkEnd(candidate, last);
}

KoGePoint3d VelkTinRefiner::walkTarget(const VelkTinRefineCandidate& candidate)
{
    const KoGePoint3d target(candidate.x, candidate.y, 0.0);
    std::uint32_t ll = kNoIndex, ur = kNoIndex;
    m_tin->getRangePoints(&ll, nullptr, &ur, nullptr);
    if (ll == kNoIndex || ur == kNoIndex) return target;
    // A far circumcentre is brought in to the range triangles, halfway between the data and the
    // range box: the walk still crosses the same edges up to the border, and its end never lies
    // on the range box, where it cannot be located.
    double lo[3], hi[3];
    m_tin->getDataRange(lo, hi);
    // With data from 0 to 100 and a range margin of 20, the clip box runs from -10 to 110, so a
    // walk from (50, 50) towards (50, 500) ends at (50, 110).
    const double margin = m_tin->rangeMargin() / 2.0;
    const KoGePoint3d boxLo(lo[0] - margin, lo[1] - margin, 0.0), boxHi(hi[0] + margin, hi[1] + margin, 0.0);
    const KoGePoint3d centroid = m_tin->getCentroid(candidate.triangle);
    KoGePoint3d from, to;
    if (!VelkGeUtils::clipLineWithBoundingBox(centroid, target, boxLo, boxHi, from, to)) return target;
    return KoGePoint3d(to.x, to.y, 0.0);
}

VelkSurfaceStatus::Status VelkTinRefiner::insertAtWalkEnd(VelkTinRefineCandidate candidate,
                                                          VelkSurfaceTinTriangleLoc location)
{
    if (location.isAtPoint()) {
        // An existing vertex: the triangles may change before the next pass.
        m_queue.push(candidate, true);
        return VelkSurfaceStatus::kOk;
    }
    double z = 0.0;
    // No elevation means no point: the candidate is dropped and the loop goes on. A failed
    // insertion below is treated alike, so one awkward position does not stop the refinement.
    if (!computeElevation(location, location.m_x, location.m_y, &z)) return VelkSurfaceStatus::kOk;
    location.m_z = z;
    candidate.z = z;
    std::uint32_t point = kNoIndex;
    if (insertRefinePoint(location, &point) == VelkSurfaceStatus::kOk) setRefinePoint(point, true);
    return VelkSurfaceStatus::kOk;
}

// A record inside a triangle or at a vertex does not block. An edge blocks when it is locked, when
// it has no triangle across it, or when the triangle across it touches a range point, which keeps
// refinement from stepping over the outer border of the data.
bool VelkTinRefiner::isBlockingCrossing(const VelkSurfaceTinTriangleLoc& location)
{
    if (!location.isOnEdge()) return false;
    if (m_tin->getEdgeLockedFlag(location.m_triangle, location.m_edge)) return true;
    const std::uint32_t nb = m_tin->getNeighborTriangleFromEdge(location.m_triangle, location.m_edge);
    return nb == kNoIndex || m_tin->triangleHasRangePoint(nb);
}

// Splits at the middle or at both thirds, depending on the length d against the floor f. With f =
// 10 the thirds apply between about 34.6 and 40: d = 38 gives three pieces of about 12.7, while d
// = 34 gives halves of 17 and d = 45 halves of 22.5. The new points are interpolated in z as well,
// so they keep to the edge's own slope whatever the elevation mode.
VelkSurfaceStatus::Status VelkTinRefiner::splitBlockingEdge(VelkSurfaceTinTriangleLoc location)
{
    // An open border edge takes no point: its split would leave the point outside the network.
    if (m_tin->getNeighborTriangleFromEdge(location.m_triangle, location.m_edge) == kNoIndex)
        return VelkSurfaceStatus::kOk;
    std::uint32_t start = kNoIndex, end = kNoIndex;
    m_tin->endPointsOfEdge(location.m_triangle, location.m_edge, start, end);
    const KoGePoint3d a = m_tin->getPoint3d(start), b = m_tin->getPoint3d(end);
    const double d = planDistance(a, b), f = m_splitFloor;
    const KoGeVector3d ab = b - a;
    if (d <= 2.0 * std::sqrt(3.0) * f || d >= 4.0 * f) {
        // Halves of an edge shorter than 2f would fall below the floor, so with the limit on, the
        // edge stays whole.
        if (m_option.limitToSplitFloor && d < 2.0 * f) return VelkSurfaceStatus::kOk;
        return insertSplitPoint(location, a + ab * 0.5, d / 2.0, nullptr);
    }
    // Between those lengths a midpoint would leave halves the floor cannot tell apart: thirds.
    std::uint32_t first = kNoIndex;
    // The radius is the length of the pieces, so refinement points closer to the new point than
    // its neighbours along the edge are cleared away.
    if (const Status st = insertSplitPoint(location, a + ab / 3.0, d / 3.0, &first); st != VelkSurfaceStatus::kOk)
        return st;
    if (first == kNoIndex) return VelkSurfaceStatus::kOk;
    std::uint32_t tri = kNoIndex;
    VelkSurfaceTinImp::Edge edge = VelkSurfaceTin::kNoTriangleEdge;
    // The first split and the removals after it have changed the triangles, so the old location no
    // longer holds. The remaining piece, from the first third to the end, is looked up afresh; its
    // middle is the second third.
    if (!findEdgeEitherWay(first, end, &tri, &edge)) return VelkSurfaceStatus::kFailed;
    const Loc onRest(0.0, 0.0, 0.0, tri, edge, VelkSurfaceTin::kNoTrianglePoint, m_tin);
    return insertSplitPoint(onRest, a + ab * (2.0 / 3.0), d / 3.0, nullptr);
}

// Keeps the triangle and edge of the location and replaces the position on it. When the insertion
// fails, point receives kNoIndex and the status is still kOk, so callers that go on from the new
// point must test the index.
VelkSurfaceStatus::Status VelkTinRefiner::insertSplitPoint(VelkSurfaceTinTriangleLoc location, const KoGePoint3d& at,
                                                           double radius, std::uint32_t* point)
{
    location.m_x = at.x, location.m_y = at.y, location.m_z = at.z;
    location.m_vertex = VelkSurfaceTin::kNoTrianglePoint;
    std::uint32_t inserted = kNoIndex;
    // A split point that does not go in only leaves the edge whole.
    if (insertRefinePoint(location, &inserted) != VelkSurfaceStatus::kOk) inserted = kNoIndex;
    if (point) *point = inserted;
    if (inserted == kNoIndex) return VelkSurfaceStatus::kOk;
    ++m_splitPointCount;
    return removeRefinePointsNear(inserted, radius);
}

// Returns false when modes 2 and 3 find no elevation at the position. Those modes ask m_unrefined,
// while insertions go to m_tin.
bool VelkTinRefiner::computeElevation(const VelkSurfaceTinTriangleLoc& location, double x, double y, double* z)
{
    switch (m_option.elevationMode) {
    case 1: {
        // Mode 1 takes a corner's elevation as it is, without interpolating: corner 0 inside a
        // triangle, (edge + 1) % 3 on an edge, so edge 2 takes corner 0.
        const std::uint32_t corner = location.isOnEdge() ? (location.m_edge + 1) % 3 : 0;
        KoGePoint3d p[3];
        m_tin->getPoints(location.m_triangle, p);
        *z = p[corner].z;
        return true;
    }
    case 2:
        return m_unrefined->findElevationAtXY(x, y, *z) == VelkSurfaceStatus::kOk;
    case 3:
        return m_unrefined->findElevationAtXYByNaturalNeighbor(x, y, *z) == VelkSurfaceStatus::kOk;
    default:
        *z = m_option.constantElevation;
        return true;
    }
}

VelkSurfaceStatus::Status VelkTinRefiner::insertRefinePoint(const VelkSurfaceTinTriangleLoc& location,
                                                            std::uint32_t* newIndex)
{
    std::uint32_t point = kNoIndex;
    const Status st = m_tin->insertPointAtCrossing(location, VelkSurfacePoint::kAddedPoint, &point, false, true);
    // Written on failure too, so callers go by the status before they use the index.
    if (newIndex) *newIndex = point;
    if (st != VelkSurfaceStatus::kOk) return st;
    (void)trianglesAround(*m_tin, point, m_around);
    // The loop runs over the member vector itself: nothing reached from reevaluate may refill
    // m_around.
    for (const std::uint32_t tri : m_around)
        if (isInRegion(tri)) reevaluate(tri, false);
    return VelkSurfaceStatus::kOk;
}

// Drops the queue entry the triangle may have before judging it, so that an outdated candidate
// does not linger. A triangle that was waiting for the next pass stays there even when nextPass is
// false; otherwise a candidate sent back would return to the current pass too early.
void VelkTinRefiner::reevaluate(std::uint32_t triangle, bool nextPass)
{
    bool wasInNextPass = false;
    m_queue.remove(triangle, &wasInNextPass);
    evaluateTriangle(triangle, true, nextPass || wasInNextPass);
}

// Spreads breadth first from the split point over vertices within the radius, passing through
// unmarked ones but gathering only refinement points. Gathering ends before the first deletion,
// because deleting changes the very fans being enumerated.
VelkSurfaceStatus::Status VelkTinRefiner::removeRefinePointsNear(std::uint32_t point, double radius)
{
    struct Search {
        VelkTinRefiner* self;
        KoGePoint3d centre;
        double radius;
        std::unordered_set<std::uint32_t> seen;
        std::deque<std::uint32_t> open;
        std::vector<std::uint32_t> gathered;
    } search{this, m_tin->getPoint3d(point), radius, {point}, {point}, {}};
    while (!search.open.empty()) {
        const std::uint32_t from = search.open.front();
        search.open.pop_front();
        const bool complete = m_tin->enumPointsAtPoint(
            from,
            [](std::uint32_t q, void* user) {
                auto& s = *static_cast<Search*>(user);
                if (!s.seen.insert(q).second) return true;
                // A vertex at exactly the radius still counts as near. One beyond it is not
                // opened, so the search does not spread past the circle.
                if (VelkTinRefiner::planDistance(s.centre, s.self->m_tin->getPoint3d(q)) > s.radius) return true;
                s.open.push_back(q);
                if (s.self->isRefinePoint(q)) s.gathered.push_back(q);
                return true;
            },
            &search, VelkSurfaceTin::kClockwise);
        if (!complete) return VelkSurfaceStatus::kFailed;
    }
    std::vector<Loc> records;
    for (const std::uint32_t q : search.gathered) {
        m_tin->keepFoundTriangleNear(point);
        const Status walked = walk(*m_tin, search.centre, m_tin->getPoint3d(q), records, point, q);
        if (walked != VelkSurfaceStatus::kOk) return walked;
        // A locked edge between them hides q from the split point: it stays.
        const bool hidden = records.size() > 2 && std::any_of(records.begin() + 1, records.end() - 1,
                                                              [&](const Loc& r) { return isBlockingCrossing(r); });
        if (hidden) continue;
        if (const Status st = removeRefinePoint(q); st != VelkSurfaceStatus::kOk) return st;
    }
    return VelkSurfaceStatus::kOk;
}

// The mark is cleared first, so a failure further down leaves the point in place as an ordinary
// one.
VelkSurfaceStatus::Status VelkTinRefiner::removeRefinePoint(std::uint32_t point)
{
    setRefinePoint(point, false);
    const bool complete = trianglesAround(*m_tin, point, m_around);
    // The triangles can be found around the point only while it exists, so their queue entries
    // must go before the deletion; otherwise candidates of vanished triangles would remain.
    for (const std::uint32_t tri : m_around) m_queue.remove(tri, nullptr);
    if (!complete) return VelkSurfaceStatus::kFailed;
    std::vector<std::uint32_t> refill;
    if (const Status st = m_tin->deletePoint(point, &refill, false); st != VelkSurfaceStatus::kOk) return st;
    for (const std::uint32_t tri : refill)
        if (isInRegion(tri)) reevaluate(tri, false);
    return VelkSurfaceStatus::kOk;
}

VelkSurfaceStatus::Status VelkTinRefiner::unlockSetUpEdges()
{
    // Every edge is tried, so that one that cannot be found leaves no others locked.
    Status result = VelkSurfaceStatus::kOk;
    for (auto it = m_setUpLocks.rbegin(); it != m_setUpLocks.rend(); ++it) {
        const Status st = unlockChain(it->first, it->second);
        // Keeps the first failure met, and later successes do not hide it.
        if (result == VelkSurfaceStatus::kOk) result = st;
    }
    return result;
}

// Unlocks the edge between two vertices, or, once it has been split, its pieces one by one. If
// edge 5-9 was split at 12, the walk passes 5, 12 and 9, and 5-12 and 12-9 are unlocked.
VelkSurfaceStatus::Status VelkTinRefiner::unlockChain(std::uint32_t from, std::uint32_t to)
{
    std::uint32_t tri = kNoIndex;
    VelkSurfaceTinImp::Edge edge = VelkSurfaceTin::kNoTriangleEdge;
    if (findEdgeEitherWay(from, to, &tri, &edge)) {
        m_tin->setEdgeLockedFlagBothSides(tri, edge, false);
        return VelkSurfaceStatus::kOk;
    }
    // Refinement split the edge: its pieces are the vertices along it.
    std::vector<Loc> records;
    const Status walked = walk(*m_tin, m_tin->getPoint3d(from), m_tin->getPoint3d(to), records, from, to);
    if (walked != VelkSurfaceStatus::kOk) return walked;
    if (records.size() < 2) return VelkSurfaceStatus::kFailed;
    std::uint32_t previous = kNoIndex;
    for (const Loc& record : records) {
        // Split points lie on the edge, so a record off a vertex means the chain is broken. The
        // pieces before it are already unlocked by then.
        if (!record.isAtPoint()) return VelkSurfaceStatus::kFailed;
        const std::uint32_t vertex = record.getPointIndex();
        // Successive records may name the same vertex; there is no edge between them to look up.
        if (previous != kNoIndex && vertex != previous) {
            if (!findEdgeEitherWay(previous, vertex, &tri, &edge)) return VelkSurfaceStatus::kFailed;
            m_tin->setEdgeLockedFlagBothSides(tri, edge, false);
        }
        previous = vertex;
    }
    return VelkSurfaceStatus::kOk;
}

void VelkTinRefiner::setRefinePoint(std::uint32_t point, bool value)
{
    // Grows on demand, and the numbers skipped over start unmarked.
    if (point >= m_refinePoints.size()) m_refinePoints.resize(std::size_t{point} + 1, false);
    m_refinePoints[point] = value;
}
