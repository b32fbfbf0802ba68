/*
 * Finishes a triangulation by taking unwanted triangles and points out of view. The hiding passes
 * only set the deleted flag, so hidden triangles keep their records and neighbour links and can
 * still be walked across; the border angle pass relies on this, as it starts from hidden triangles
 * and peels the visible ones behind them, so it should follow the passes that hide. Removal goes
 * further: it cuts the neighbours' links, clears matching point owners and puts the record on a
 * free list. Points used by no triangle of the network are flagged last, from a fresh scan of the
 * triangles.
 */
#include <deque>
#include <utility>

#include "platform/geometry/KoGeTol.h"
#include "platform/geometry/KoGeVector2d.h"
#include "tin/VelkSurfaceTinImp.h"
#include "tin/VelkTinEdgeTable.h"

namespace {

// Returning true keeps the enumeration going; user must be the TIN itself.
bool hideCallback(std::uint32_t tri, void* user)
{
    static_cast<VelkSurfaceTinImp*>(user)->setDeletedFlag(tri, true);
    return true;
}

using HalfEdgeQueue = std::deque<std::pair<std::uint32_t, std::uint32_t>>;

} // namespace

// Sends nothing unless both the option and the callback are set. A total of 0 reports 0 percent
// instead of dividing by zero; 3 of 8 reports 37.5.
void VelkSurfaceTinImp::notifyTriangulateProgress(std::uint32_t phase, std::uint32_t done, std::uint32_t total)
{
    if (!(m_generalOptions & VelkSurfaceTin::kReportTriangulateProgress) || !m_triangulateCallbacks.percentComplete)
        return;
    const double percent = total == 0 ? 0.0 : static_cast<double>(done) * 100.0 / static_cast<double>(total);
    m_triangulateCallbacks.percentComplete(phase, percent, m_triangulateCallbacks.percentCompleteData);
}

VelkSurfaceStatus::Status VelkSurfaceTinImp::hideTrianglesOutsideFaces(VelkTinEdgeTable& faceEdges)
{
    const std::uint32_t start = ownerTriangle(m_rangePoints[0]);
    if (m_rangePoints[0] == kNoIndex || start == kNoIndex) return VelkSurfaceStatus::kOk;
    // Flood from the range corner without stepping onto an input face.
    VelkBitArray visited(m_records->triangleCount());
    // The vector is both queue and result. The flags are set only after the flood, which relies on
    // visited and not on the deleted state.
    std::vector<std::uint32_t> flood{start};
    visited.set(start, true);
    for (std::size_t k = 0; k < flood.size(); ++k) {
        const VelkSurfaceTinTriangle t = *triangleRecord(flood[k]);
        for (std::uint32_t e = 0; e < 3; ++e) {
            const std::uint32_t nb = t.m_neighbors[e];
            // The two corners are looked up in reverse because the neighbour runs the shared edge
            // the other way. If this triangle has it as 4 to 7, a table entry for 7 to 4 means the
            // face lies on the neighbour's side, and the flood stops there.
            if (nb == kNoIndex || visited[nb] ||
                faceEdges.find(t.m_points[(e + 1) % 3], t.m_points[e], nullptr, nullptr))
                continue;
            visited.set(nb, true);
            flood.push_back(nb);
        }
    }
    for (const std::uint32_t tri : flood) setDeletedFlag(tri, true);
    return VelkSurfaceStatus::kOk;
}

// Does nothing unless all range points exist. Each point is turned around in both directions, and
// the progress total of 8 stands for two turns at four points.
VelkSurfaceStatus::Status VelkSurfaceTinImp::hideRangePointTriangles()
{
    for (const std::uint32_t r : m_rangePoints)
        if (r == kNoIndex) return VelkSurfaceStatus::kOk;
    std::uint32_t walk = 0;
    for (const std::uint32_t r : m_rangePoints) {
        for (const Turn turn : {VelkSurfaceTin::kClockwise, VelkSurfaceTin::kCounterClockwise}) {
            ++walk;
            const bool went = enumTrianglesAtPoint(r, hideCallback, this, turn);
            // A walk that ends early ends the pass too, still with kOk, and what was hidden before
            // stays hidden. The last walk is let through so that 8 of 8 is reported either way.
            if (!went && walk < 8) return VelkSurfaceStatus::kOk;
            notifyTriangulateProgress(15, walk, 8);
        }
    }
    return VelkSurfaceStatus::kOk;
}

// A seed triangle with a long side is hidden, then the flood crosses long edges only. Whatever it
// reaches shares that long edge and so has to be hidden as well, without measuring it again.
VelkSurfaceStatus::Status VelkSurfaceTinImp::processTrianglesForMaximumSideLength()
{
    notifyTriangulateProgress(20, 0, 0);
    if ((m_generalOptions & VelkSurfaceTin::kApplyMaximumTriangleSideLength) && m_maximumSideLength > 0.0) {
        const double limit = m_maximumSideLength;
        const double limitSq = limit * limit;
        const std::uint32_t total = m_records->triangleCount();
        VelkBitArray queued(total);
        HalfEdgeQueue queue;
        const auto isLong = [&](const VelkSurfaceTinTriangle& t, std::uint32_t e) {
            const VelkSurfaceTinPoint& a = *pointRecord(t.m_points[e]);
            const VelkSurfaceTinPoint& b = *pointRecord(t.m_points[(e + 1) % 3]);
            const double dx = b.m_x - a.m_x, dy = b.m_y - a.m_y;
            // Lengths are measured in plan and compared squared, which saves the root. A side
            // equal to the limit is already long: with a limit of 10, dx 6 and dy 8 give 100
            // against 100.
            return dx * dx + dy * dy >= limitSq;
        };
        // Queues the neighbour across each long edge of tri except the one it was reached by.
        const auto spread = [&](std::uint32_t tri, std::uint32_t from, bool skipQueued) {
            const VelkSurfaceTinTriangle t = *triangleRecord(tri);
            bool anyLong = false;
            for (std::uint32_t e = 0; e < 3; ++e) {
                if (e == from || t.m_points[e] == kNoIndex || !isLong(t, e)) continue;
                // Set before the neighbour is looked at, so a triangle whose long side lies on the
                // hull or beside a hidden triangle is hidden too.
                anyLong = true;
                const std::uint32_t nb = t.m_neighbors[e];
                if (nb == kNoIndex || getDeletedFlag(nb) || (skipQueued && queued[nb])) continue;
                // The neighbour is queued with its own number for the shared edge, which becomes
                // the from edge when it is spread in turn.
                queue.emplace_back(nb, findEdgeFacingNeighbor(nb, tri));
                queued.set(nb, true);
            }
            return anyLong;
        };
        for (std::uint32_t tri = 0; tri < total; ++tri) {
            notifyTriangulateProgress(21, tri + 1, total);
            if (getDeletedFlag(tri) || !isInNetwork(tri)) continue;
            // From edge 3 matches no edge, so all three sides of a seed are tested. The seed is
            // flagged before the queue is drained, otherwise the flood could step back onto it.
            if (spread(tri, 3, false)) setDeletedFlag(tri, true);
            while (!queue.empty()) {
                const auto [u, e] = queue.front();
                queue.pop_front();
                // The flag goes up before the queued bit comes down, so the triangle cannot be
                // queued a second time. Once the queue is empty all queued bits are clear again
                // for the next seed.
                setDeletedFlag(u, true);
                queued.set(u, false);
                spread(u, e, true);
            }
        }
    }
    notifyTriangulateProgress(22, 1, 1);
    return VelkSurfaceStatus::kOk;
}

VelkSurfaceStatus::Status VelkSurfaceTinImp::processTrianglesForMaximumAngleFaceToBorder()
{
    if (!(m_generalOptions & VelkSurfaceTin::kApplyMaximumAngleFaceToBorder)) return VelkSurfaceStatus::kOk;
    // The step is a lambda without captures that gets its state through a void pointer, so all it
    // needs travels in this struct.
    struct Pass {
        VelkSurfaceTinImp* tin;
        VelkBitArray collected;
        std::vector<std::uint32_t> peeled;
        double tolerance;
    } pass{this, VelkBitArray(m_records->triangleCount()), {}, KoGeContext::gTol.equalPoint()};
    // Peels the visible triangles behind one border edge of a hidden triangle, layer by layer, each
    // judged by its angle opposite the edge that has just become border.
    const auto borderStep = [](std::uint32_t hidden, Edge edge, void* user) {
        Pass& p = *static_cast<Pass*>(user);
        VelkSurfaceTinImp& tin = *p.tin;
        HalfEdgeQueue queue{{hidden, edge}};
        while (!queue.empty()) {
            const auto [x, f] = queue.front();
            queue.pop_front();
            const std::uint32_t n = tin.getNeighborTriangleFromEdge(x, f);
            // Only accepted triangles are marked as collected. One that is turned down here may be
            // judged again from another side, where the opposite angle is a different one.
            if (n == kNoIndex || tin.getDeletedFlag(n) || p.collected[n]) continue;
            const std::uint32_t e = tin.findEdgeFacingNeighbor(n, x);
            const VelkSurfaceTinTriangle t = *tin.triangleRecord(n);
            // Edge e runs from a to b and faces the border; o is the remaining corner. With a at
            // (0, 0), b at (10, 0) and o at (5, 1) the angle at o is about 157 degrees, a flat
            // sliver along the border.
            const VelkSurfaceTinPoint& o = *tin.pointRecord(t.m_points[(e + 2) % 3]);
            const VelkSurfaceTinPoint& a = *tin.pointRecord(t.m_points[e]);
            const VelkSurfaceTinPoint& b = *tin.pointRecord(t.m_points[(e + 1) % 3]);
            const double angle = std::fabs(
                KoGeVector2d(a.m_x - o.m_x, a.m_y - o.m_y).angleTo(KoGeVector2d(b.m_x - o.m_x, b.m_y - o.m_y)));
            if (angle - tin.m_maxAdjacentLinesAngle <= p.tolerance) continue;
            p.peeled.push_back(n);
            p.collected.set(n, true);
            // With n peeled, its two other edges become border, and the triangles behind them are
            // judged next.
            queue.emplace_back(n, (e + 2) % 3);
            queue.emplace_back(n, (e + 1) % 3);
        }
        return true;
    };
    enumOuterBorderEdges(borderStep, &pass);
    // Hiding waits until the enumeration is over, so the border does not shift while
    // enumOuterBorderEdges is still following it.
    for (const std::uint32_t tri : pass.peeled) setDeletedFlag(tri, true);
    return VelkSurfaceStatus::kOk;
}

// Returns false and changes nothing when a corner is missing. Otherwise the neighbours' links back
// to this triangle are cut first, so none of them points to a record that is about to be reused.
bool VelkSurfaceTinImp::removeTriangle(std::uint32_t tri)
{
    const VelkSurfaceTinTriangle t = *triangleRecord(tri);
    for (const std::uint32_t v : t.m_points)
        if (v == kNoIndex) return false;
    for (std::uint32_t k = 0; k < 3; ++k) {
        const std::uint32_t nb = t.m_neighbors[k];
        if (nb != kNoIndex) setNeighbor(nb, findEdgeFacingNeighbor(nb, tri), kNoIndex);
        VelkSurfaceTinPoint* p = pointRecord(t.m_points[k]);
        // Only points owned by this very triangle lose their owner, and no new one is looked up
        // here, even if other triangles still use the point.
        if (p->m_owner == tri && !(p->m_flags & VelkSurfaceTinPoint::kRemovedMask)) p->m_owner = kNoIndex;
    }
    trackEditedTriangle(tri);
    freeTriangle(tri);
    return true;
}

// Freed records form a chain through m_neighbors[0]: after freeing 5 and then 9, the head is 9 and
// its first neighbour is 5. The link is written after setNullState so that the reset cannot wipe
// it.
void VelkSurfaceTinImp::freeTriangle(std::uint32_t tri)
{
    ++m_freedTriangleCount;
    VelkSurfaceTinTriangle* t = triangleRecord(tri);
    t->setNullState();
    m_rangeTriangles.set(tri, false);
    if (m_freedTriangleHead != kNoIndex) t->m_neighbors[0] = m_freedTriangleHead;
    m_freedTriangleHead = tri;
}

bool VelkSurfaceTinImp::removeTriangles(const std::vector<std::uint32_t>& tris, bool* allWereDeleted)
{
    bool all = true, allDeleted = true;
    for (const std::uint32_t tri : tris) {
        // The flag must be read before removeTriangle resets the record. For an empty list both
        // results are true.
        if (allDeleted) allDeleted = getDeletedFlag(tri);
        // The call stands left of the && so that the remaining triangles are still removed after
        // one has failed.
        all = removeTriangle(tri) && all;
    }
    if (allWereDeleted) *allWereDeleted = allDeleted;
    return all;
}

// Range points are kept even when unused, and points already removed are left as they are. The
// bound check on v keeps a missing corner from indexing past the end of used.
void VelkSurfaceTinImp::deletePointsOutsideNetwork()
{
    const std::uint32_t pointCount = m_records->pointCount();
    std::vector<bool> used(pointCount, false);
    for (std::uint32_t tri = 0; tri < m_records->triangleCount(); ++tri) {
        if (!isInNetwork(tri)) continue;
        for (const std::uint32_t v : triangleRecord(tri)->m_points)
            if (v < pointCount) used[v] = true;
    }
    for (std::uint32_t point = 0; point < pointCount; ++point) {
        VelkSurfaceTinPoint& p = *pointRecord(point);
        if (used[point] || isRangePoint(point) || (p.m_flags & VelkSurfaceTinPoint::kRemovedMask)) continue;
        p.m_owner = kNoIndex;
        setPointDeletedFlag(point, true);
    }
}
