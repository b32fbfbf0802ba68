/*
 * Finds hole loops by walking the open edges, those without a neighbour triangle, from one start
 * point. The walk notes every repeated visit to a point, and the stretches between visits are cut
 * out as loops of their own. A flood over the neighbours then checks that the expected number of
 * triangles is connected and gathers open edges the walk missed, which are chained into further
 * loops. The stages hand their results on through the member containers, so they must run in the
 * order traceBorderLoops gives them.
 */
#include "tin/VelkSurfaceTinBorderTracer.h"

#include <algorithm>
#include <array>
#include <utility>

#include "foundation/VelkBitArray.h"
#include "platform/math/VelkGeUtils.h"
#include "tin/VelkSurfaceTinImp.h"

// Keeps the tin pointer without owning it; a null tin makes traceBorderLoops return false.
VelkSurfaceTinBorderTracer::VelkSurfaceTinBorderTracer(VelkSurfaceTinImp* tin, std::uint64_t expectedTriangles)
    : m_tin(tin), m_expectedTriangles(expectedTriangles)
{
}

VelkSurfaceTinBorderTracer::~VelkSurfaceTinBorderTracer() = default;

void VelkSurfaceTinBorderTracer::clear()
{
    m_visits.clear();
    m_pinches.clear();
    m_untracedByStart.clear();
    m_descriptions.clear();
    m_walk.clear();
    m_untraced.clear();
    m_loops.clear();
}

bool VelkSurfaceTinBorderTracer::traceBorderLoops(std::vector<std::deque<VelkTinEdgeRecord>>& loops,
                                                  std::uint32_t start)
{
    loops.clear();
    clear();
    if (!m_tin) return false;
    // The && chain stops at the first stage that fails, since each stage relies on what the
    // earlier ones left in the members. A successful walk is never empty, which makes
    // m_walk.front() valid on the next line.
    bool ok = traceBorderWalk(start) && splitAtPinchPoints();
    const bool firstIsPinch = ok && m_pinches.count(m_walk.front().start) != 0;
    bool disconnected = true;
    ok = ok && buildLoops(firstIsPinch) && checkCoverage(disconnected) && !disconnected && traceRemainingLoops();
    if (!ok) {
        clear();
        return false;
    }
    // The walk chains each record's end to the next one's start; reversing the order gives callers
    // the opposite chaining while the records themselves stay unchanged.
    for (std::deque<VelkTinEdgeRecord>& loop : m_loops) std::reverse(loop.begin(), loop.end());
    loops = std::move(m_loops);
    clear();
    return true;
}

bool VelkSurfaceTinBorderTracer::nextOpenEdgeAround(std::uint32_t point, std::uint32_t tri, std::uint32_t& nextTri,
                                                    std::uint32_t& nextEdge) const
{
    const std::uint32_t bound = m_tin->records().triangleCount();
    std::uint32_t at = tri;
    // The count limits the turn to one step more than there are triangles, so inconsistent
    // neighbour links cannot make it loop forever.
    for (std::uint32_t guard = 0; guard <= bound; ++guard) {
        const std::uint32_t corner = m_tin->findPointIndexFromPoint(at, point);
        if (corner >= 3) return false;
        // Edge k of a triangle starts at corner k, so the edge numbered like the point's corner
        // leaves the point. If it is open it is the answer, even in the first triangle; otherwise
        // the turn crosses it.
        const std::uint32_t next = m_tin->getNeighborTriangleFromEdge(at, corner);
        if (next == kNoIndex) {
            nextTri = at;
            nextEdge = corner;
            return true;
        }
        if (next == tri) return false;
        at = next;
    }
    return false;
}

bool VelkSurfaceTinBorderTracer::traceBorderWalk(std::uint32_t start)
{
    // An edge-connected set of T triangles has at most 3T - 2(T - 1) = T + 2 open edges. With at
    // least three points this bound is T + 3 or more, so a walk that reaches it is not closing.
    const std::uint64_t bound =
        std::uint64_t{m_tin->records().pointCount()} + std::uint64_t{m_tin->records().triangleCount()};
    const std::uint32_t owner = m_tin->ownerTriangle(start);
    if (owner == kNoIndex || bound < 1) return false;
    // The first open edge at the start point, turning clockwise from its owner.
    std::uint32_t t0 = owner, e0 = 3;
    for (std::uint64_t guard = 0; e0 == 3; ++guard) {
        const std::uint32_t corner = m_tin->findPointIndexFromPoint(t0, start);
        if (corner >= 3 || guard > bound) return false;
        // The edge ending at a corner is two places on: for corner 0 it is edge 2, for corner 1
        // edge 0.
        const std::uint32_t ending = (corner + 2) % 3;
        if (m_tin->getNeighborTriangleFromEdge(t0, ending) == kNoIndex) {
            e0 = ending;
        } else if (m_tin->getNeighborTriangleFromEdge(t0, corner) == kNoIndex) {
            e0 = corner;
        } else {
            t0 = m_tin->getNeighborTriangleFromEdge(t0, corner);
            // Back at the owner after a full turn: the start point is surrounded by triangles and
            // lies on no border.
            if (t0 == owner) return false;
        }
    }
    std::uint32_t tri = t0, edge = e0;
    for (std::uint64_t steps = 0;; ++steps) {
        if (steps >= bound) {
            m_walk.clear();
            return false;
        }
        const VelkTinEdgeRecord record(tri, edge, m_tin);
        const std::uint64_t index = m_walk.size();
        // m_visits keeps the walk index of the first visit only. On the second visit that index is
        // copied into the pinch list ahead of the new one, so a point passed at 3 and 8 gets the
        // list 3, 8.
        if (const auto [at, fresh] = m_visits.emplace(record.start, index); !fresh) {
            std::vector<std::uint64_t>& passes = m_pinches[record.start];
            if (passes.empty()) passes.push_back(at->second);
            passes.push_back(index);
        }
        m_walk.push_back(record);
        // The triangle goes in by value and comes out by reference, so using tri for both is fine.
        if (!nextOpenEdgeAround(record.end, tri, tri, edge)) {
            m_walk.clear();
            return false;
        }
        // The walk ends at the first edge, not at the first point, because a pinched start point
        // can be passed before the border is complete.
        if (tri == t0 && edge == e0) break;
    }
    if (m_walk.size() <= 2) {
        m_walk.clear();
        return false;
    }
    // The closing return to a pinched first point counts as a pass too. With 10 records and passes
    // at 0 and 4, the list becomes 0, 4, 10 and yields the stretches 0 to 4 and 4 to 10.
    if (auto first = m_pinches.find(m_walk.front().start); first != m_pinches.end())
        first->second.push_back(m_walk.size());
    return true;
}

bool VelkSurfaceTinBorderTracer::splitAtPinchPoints()
{
    struct Interval {
        std::uint64_t first, last;
        std::vector<std::size_t> children;
    };
    std::vector<Interval> intervals;
    for (const auto& [point, passes] : m_pinches)
        for (std::size_t k = 0; k + 1 < passes.size(); ++k) {
            // A stretch of one or two edges cannot enclose a hole, so the whole trace fails.
            if (passes[k + 1] - passes[k] <= 2) return false;
            intervals.push_back({passes[k], passes[k + 1], {}});
        }
    std::sort(intervals.begin(), intervals.end(), [](const Interval& a, const Interval& b) {
        return a.first != b.first ? a.first < b.first : a.last < b.last;
    });
    // The walk's passes nest: an interval's parent is the nearest open one that holds it.
    std::vector<std::size_t> open;
    for (std::size_t k = 0; k < intervals.size(); ++k) {
        while (!open.empty() && intervals[open.back()].last <= intervals[k].first) open.pop_back();
        if (!open.empty() && intervals[k].last <= intervals[open.back()].last)
            intervals[open.back()].children.push_back(k);
        open.push_back(k);
    }
    for (std::size_t k = intervals.size(); k-- > 0;) {
        const Interval& interval = intervals[k];
        LoopDescription description;
        if (interval.children.empty()) {
            description.records = {interval.first, interval.last};
            description.isRange = true;
        } else {
            // Copies the interval's records but jumps over those of its children, which form loops
            // of their own. An interval 2 to 12 with a child 5 to 9 keeps 2, 3, 4, 9, 10 and 11.
            std::uint64_t at = interval.first;
            for (const std::size_t child : interval.children) {
                for (; at < intervals[child].first; ++at) description.records.push_back(at);
                at = intervals[child].last;
            }
            for (; at < interval.last; ++at) description.records.push_back(at);
        }
        m_descriptions.push_back(std::move(description));
    }
    return true;
}

double VelkSurfaceTinBorderTracer::signedArea(const std::deque<VelkTinEdgeRecord>& loop) const
{
    KoArray<KoGePoint3d> points;
    // Start points are enough, since each record ends where the next one starts.
    for (const VelkTinEdgeRecord& record : loop) points.append(m_tin->getPoint3d(record.start));
    return VelkGeUtils::polygonArea(points, true);
}

bool VelkSurfaceTinBorderTracer::buildLoops(bool firstIsPinch)
{
    // If the first point is no pinch, no interval starts at record 0 and the outer border is in no
    // description, so there is nothing to drop. Otherwise one of the loops is the outer border and
    // has to be found.
    bool outerRemoved = !firstIsPinch;
    for (const LoopDescription& description : m_descriptions) {
        std::deque<VelkTinEdgeRecord> loop;
        bool holdsFirst = false, runsToEnd = false;
        auto take = [&](std::uint64_t index) {
            loop.push_back(m_walk[index]);
            holdsFirst = holdsFirst || index == 0;
            runsToEnd = runsToEnd || index + 1 == m_walk.size();
        };
        if (description.isRange)
            for (std::uint64_t index = description.records[0]; index < description.records[1]; ++index) take(index);
        else
            for (const std::uint64_t index : description.records) take(index);
        if (loop.size() < 3) return false;
        // With the set on the left, the outer border and the holes run in opposite senses, so
        // their areas differ in sign. The first loop with positive area that touches either end of
        // the walk is dropped as the outer border.
        if (!outerRemoved && (holdsFirst || runsToEnd) && signedArea(loop) > 0.0) {
            outerRemoved = true;
            continue;
        }
        m_loops.push_back(std::move(loop));
    }
    return true;
}

bool VelkSurfaceTinBorderTracer::isWalkRecord(std::uint32_t start, std::uint32_t end) const
{
    if (const auto pinch = m_pinches.find(start); pinch != m_pinches.end()) {
        // A pinch has one outgoing record per pass, so each is compared. The closing mark of a
        // pinched first point equals the walk's size and is no record, hence the range test.
        for (const std::uint64_t index : pinch->second)
            if (index < m_walk.size() && m_walk[index].end == end) return true;
        return false;
    }
    const auto visit = m_visits.find(start);
    return visit != m_visits.end() && m_walk[visit->second].end == end;
}

bool VelkSurfaceTinBorderTracer::checkCoverage(bool& disconnected)
{
    VelkBitArray reached(m_tin->records().triangleCount());
    // Equal counts prove that every open edge is in the walk. Open edges elsewhere in the store
    // merely raise the count and select the slower flood, which reaches the same triangles.
    if (openEdgeCount() == m_walk.size())
        floodInAnyOrder(reached);
    else
        floodCollectingUntraced(reached);
    disconnected = countBits(reached) != m_expectedTriangles;
    return true;
}

std::uint64_t VelkSurfaceTinBorderTracer::openEdgeCount() const
{
    const std::uint32_t triangles = m_tin->records().triangleCount();
    std::uint64_t open = 0;
    for (std::uint32_t tri = 0; tri < triangles; ++tri)
        for (std::uint32_t edge = 0; edge < 3; ++edge) open += m_tin->getNeighborTriangleFromEdge(tri, edge) == kNoIndex;
    return open;
}

// The walk's records are distinct open edges of the triangles the flood reaches: when they are all
// the open edges there are, none is left untraced, and the order the flood takes changes nothing.
// It then goes breadth first, loading the records of the triangles a few places ahead.
void VelkSurfaceTinBorderTracer::floodInAnyOrder(VelkBitArray& reached) const
{
    constexpr std::size_t kAhead = 8;
    std::vector<std::uint32_t> queue;
    // A triangle is marked when it is queued, not when it is taken out, so it enters once and the
    // reserved room is enough.
    queue.reserve(m_tin->records().triangleCount());
    queue.push_back(m_walk.front().triangle);
    reached.set(queue.front(), true);
    for (std::size_t head = 0; head < queue.size(); ++head) {
        if (head + kAhead < queue.size()) __builtin_prefetch(m_tin->triangleRecord(queue[head + kAhead]));
        for (std::uint32_t edge = 0; edge < 3; ++edge) {
            const std::uint32_t nb = m_tin->getNeighborTriangleFromEdge(queue[head], edge);
            if (nb != kNoIndex && !reached[nb]) {
                reached.set(nb, true);
                queue.push_back(nb);
            }
        }
    }
}

// Depth first, so that the untraced edges, and with them the loops, come in a fixed order.
void VelkSurfaceTinBorderTracer::floodCollectingUntraced(VelkBitArray& reached)
{
    const std::uint32_t first = m_walk.front().triangle;
    std::vector<std::uint32_t> stack{first};
    reached.set(first, true);
    while (!stack.empty()) {
        const std::uint32_t tri = stack.back();
        stack.pop_back();
        for (std::uint32_t edge = 0; edge < 3; ++edge) {
            const std::uint32_t nb = m_tin->getNeighborTriangleFromEdge(tri, edge);
            if (nb != kNoIndex) {
                if (!reached[nb]) {
                    reached.set(nb, true);
                    stack.push_back(nb);
                }
                continue;
            }
            const VelkTinEdgeRecord record(tri, edge, m_tin);
            // Edges of the walk already belong to the outer border or to a loop from buildLoops;
            // taking them again would give a hole twice.
            if (isWalkRecord(record.start, record.end)) continue;
            // The size before the push is the index the record is about to get.
            m_untracedByStart[record.start].push_back(m_untraced.size());
            m_untraced.push_back(record);
        }
    }
}

bool VelkSurfaceTinBorderTracer::traceRemainingLoops()
{
    // Each untraced edge goes into one loop. A seed that an earlier loop has consumed is skipped.
    std::vector<bool> used(m_untraced.size(), false);
    for (std::size_t seed = 0; seed < m_untraced.size(); ++seed) {
        if (used[seed]) continue;
        used[seed] = true;
        std::deque<VelkTinEdgeRecord> loop{m_untraced[seed]};
        // Maps each start point in the current loop to its place there, so that a second arrival
        // at a point is noticed.
        std::map<std::uint32_t, std::size_t> positions{{m_untraced[seed].start, 0}};
        for (;;) {
            const std::uint32_t at = loop.back().end;
            // Returning to the first point closes the loop even if more untraced edges leave that
            // point; those remain unused for another loop.
            if (at == loop.front().start) break;
            std::uint32_t tri = kNoIndex, edge = 3;
            // The turn must come before the cut below, which removes the last record and with it
            // the triangle the turn starts from.
            if (!nextOpenEdgeAround(at, loop.back().triangle, tri, edge)) return false;
            if (const auto again = positions.find(at); again != positions.end()) {
                // The loop touched itself: the part since the earlier pass closes on its own.
                const auto from = loop.begin() + static_cast<std::ptrdiff_t>(again->second);
                std::deque<VelkTinEdgeRecord> pinched(from, loop.end());
                if (pinched.size() < 3) return false;
                // The removed points are forgotten so that the rest of the loop is judged afresh.
                // If the loop starts at A, B, C, D, E and returns to C, then C, D, E split off and
                // the search goes on from C after A, B.
                for (const VelkTinEdgeRecord& record : pinched) positions.erase(record.start);
                loop.erase(from, loop.end());
                m_loops.push_back(std::move(pinched));
            }
            // The open edge the turn reaches first; when two holes touch at the vertex and the other
            // hole was closed already, the turn reaches that one's used edge: then any edge of this
            // hole leaving the vertex continues the loop.
            const std::uint32_t end = VelkTinEdgeRecord(tri, edge, m_tin).end;
            const auto candidates = m_untracedByStart.find(at);
            std::size_t found = m_untraced.size(), other = m_untraced.size();
            if (candidates != m_untracedByStart.end())
                for (const std::uint64_t index : candidates->second) {
                    if (used[index]) continue;
                    if (m_untraced[index].end == end) found = index;
                    if (other == m_untraced.size()) other = index;
                }
            if (found == m_untraced.size()) found = other;
            if (found == m_untraced.size()) return false;
            used[found] = true;
            positions.emplace(m_untraced[found].start, loop.size());
            loop.push_back(m_untraced[found]);
        }
        if (loop.size() < 3) return false;
        m_loops.push_back(std::move(loop));
    }
    return true;
}

std::uint64_t VelkSurfaceTinBorderTracer::countBits(const VelkBitArray& bits)
{
    static const std::array<std::uint8_t, 256> kBitsInByte = [] {
        // Entries are filled in rising order, so the entry for half the value is already there:
        // for 6 it is 0 plus the entry for 3, giving 2.
        std::array<std::uint8_t, 256> table{};
        for (int value = 0; value < 256; ++value)
            table[value] = static_cast<std::uint8_t>((value & 1) + table[value >> 1]);
        return table;
    }();
    // Whole words are counted a byte at a time, so the result relies on the unused bits of the
    // last word being zero.
    std::uint64_t count = 0;
    for (const std::uint32_t word : bits.words())
        for (int shift = 0; shift < 32; shift += 8) count += kBitsInByte[(word >> shift) & 0xFFu];
    return count;
}
