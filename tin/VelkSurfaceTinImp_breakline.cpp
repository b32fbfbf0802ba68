// Breakline edges: a segment between two points of the network made an edge of it. The general
// insertion walks the segment once to find what it meets (vertices and locked edges), puts points
// at locked-edge crossings, then inserts the pieces between them: each piece's walk collects the
// crossed triangles and the chains of rim edges on its two sides, which are ear-clipped into fills
// that meet at the new edge. Nothing here is a constrained Delaunay triangulation: crossing points
// go in unlegalised, and each fill gets only the one Lawson turn per loop point of the ear fill.
#include <cmath>
#include <deque>
#include <vector>

#include "VelkSurfaceTolerances.h"
#include "platform/geometry/KoGeLineSeg3d.h"
#include "tin/VelkSurfaceFindPointsAlongLineCallback.h"
#include "tin/VelkSurfaceTinImp.h"
#include "tin/VelkTinEdgeRecord.h"
#include "tin/VelkTinPredicates.h"

namespace {

using Edge = VelkSurfaceTinImp::Edge;
using Position = VelkSurfaceTinImp::Position;
using Status = VelkSurfaceStatus::Status;
using Chain = std::deque<VelkTinEdgeRecord>;

constexpr std::uint32_t kCrossingElevationBits = VelkSurfaceTin::kCrossingBreaklinesUseExistingElevation |
                                                 VelkSurfaceTin::kCrossingBreaklinesUseNewElevation |
                                                 VelkSurfaceTin::kCrossingBreaklinesUseAverageElevation;

// Something the segment meets: an existing vertex (edge 3, point set) or a locked edge, named as
// seen from the triangle beyond it (point kNoIndex until a point is inserted there). z is the
// vertex's own elevation, or the crossed edge's there.
struct VelkTinBreaklineCrossing {
    std::uint32_t triangle;
    std::uint32_t edge;
    std::uint32_t point;
    double x, y, z;
};

struct VelkTinBreaklineCrossingContext {
    VelkSurfaceTinImp* tin;
    std::vector<VelkTinBreaklineCrossing> crossings;
    std::uint32_t first, second;
    bool visibilityBorders;
};

// One piece between two points: the chains of rim edges left and right of it (looking from
// `from`), the triangles it crosses, and where the walk has got to.
struct VelkTinBreaklineEdgeContext {
    VelkTinBreaklineEdgeContext(VelkSurfaceTinImp* imp, bool lockEdges, bool show)
        : tin(imp), lock(lockEdges), makeVisible(show)
    {
    }

    VelkSurfaceTinImp* tin;
    std::uint32_t from = kNoIndex, to = kNoIndex;
    bool lock = false;
    bool makeVisible = false;
    std::uint32_t current = kNoIndex;
    bool started = false;
    bool previousWasVertex = false;
    bool reachedEnd = false;
    // The last edge the walk left a triangle through: the next record must lie beyond it.
    std::uint32_t lastTriangle = kNoIndex;
    std::uint32_t lastExit = 3;
    std::vector<std::uint32_t> crossed;
    Chain left, right;

    void reset(std::uint32_t a, std::uint32_t b)
    {
        from = a, to = b;
        current = kNoIndex;
        started = previousWasVertex = reachedEnd = false;
        lastTriangle = kNoIndex, lastExit = 3;
        crossed.clear();
        left.clear();
        right.clear();
    }
};

bool collectBreaklineCrossingsCallback(const KoGePoint3d& point, VelkSurface::EnumPointsAlongPolylinePointCode,
                                       void* data, std::uint32_t tri, bool, Position vertex, Edge edge)
{
    auto& c = *static_cast<VelkTinBreaklineCrossingContext*>(data);
    VelkSurfaceTinImp& tin = *c.tin;
    if (tri == kNoIndex) return true;
    const VelkSurfaceTin::VelkSurfaceTinTriangulateCallbacks& cb = tin.triangulateCallbacks();
    if (edge < 3) {
        const std::uint32_t nb = tin.getNeighborTriangleFromEdge(tri, edge);
        const std::uint32_t nbEdge = nb == kNoIndex ? 3u : std::uint32_t(tin.findEdgeFacingNeighbor(nb, tri));
        const bool locked = tin.getEdgeLockedFlag(tri, edge) || (nb != kNoIndex && tin.getEdgeLockedFlag(nb, nbEdge));
        if (locked) {
            if (cb.breaklineCrossesBreakline &&
                !cb.breaklineCrossesBreakline(c.first, c.second, tri, edge, point.x, point.y,
                                              cb.breaklineCrossesBreaklineData))
                return false;
        } else if (!c.visibilityBorders || nb == kNoIndex || tin.getDeletedFlag(tri) == tin.getDeletedFlag(nb)) {
            return true;
        }
        // Named from the far side; an edge with nothing beyond it keeps its own triangle.
        if (nb == kNoIndex)
            c.crossings.push_back({tri, edge, kNoIndex, point.x, point.y, point.z});
        else
            c.crossings.push_back({nb, nbEdge, kNoIndex, point.x, point.y, point.z});
        return true;
    }
    if (vertex < 3) {
        const std::uint32_t p = tin.findPointFromPointIndex(tri, vertex);
        if (p == c.first || p == c.second) return true;
        if (cb.breaklineCrossesPoint && !cb.breaklineCrossesPoint(c.first, c.second, p, cb.breaklineCrossesPointData))
            return false;
        const KoGePoint3d at = tin.getPoint3d(p);
        c.crossings.push_back({tri, 3, p, at.x, at.y, at.z});
    }
    return true;
}

// Shows the two sides of an existing edge when both are hidden (a side with a range point stays
// hidden), and locks it on both sides.
void showAndLockEdge(VelkSurfaceTinImp& tin, std::uint32_t tri, std::uint32_t edge, bool lock, bool makeVisible)
{
    const std::uint32_t nb = tin.getNeighborTriangleFromEdge(tri, edge);
    if (makeVisible && nb != kNoIndex && tin.getDeletedFlag(tri) == tin.getDeletedFlag(nb)) {
        for (const std::uint32_t t : {tri, nb}) {
            if (tin.triangleHasRangePoint(t) || !tin.getDeletedFlag(t)) continue;
            tin.setDeletedFlag(t, false);
            tin.trackEditedTriangle(t);
        }
    }
    if (lock) tin.setEdgeLockedFlagBothSides(tri, edge, true);
}

// The piece's walk leaves triangle tri across edge e (from a to b, o opposite): the two other edges
// are rim edges on the right (o-a) and left (b-o), except the one it came in through.
bool crossPieceEdge(VelkTinBreaklineEdgeContext& c, std::uint32_t tri, std::uint32_t e)
{
    VelkSurfaceTinImp& tin = *c.tin;
    const VelkSurfaceTinTriangle t = *tin.triangleRecord(tri);
    const std::uint32_t a = t.m_points[e], b = t.m_points[(e + 1) % 3];
    // A straight walk enters each triangle across the edge it left the last one through; the first
    // triangle holds the piece's start opposite the edge it leaves by.
    if (c.lastTriangle == kNoIndex) {
        if (t.m_points[(e + 2) % 3] != c.current) return false;
    } else if (tin.getNeighborTriangleFromEdge(c.lastTriangle, c.lastExit) != tri) {
        return false;
    }
    if (c.right.empty() || c.right.back().start != a) tin.appendChainEdge(tri, (e + 2) % 3, c.right, true);
    if (c.left.empty() || c.left.front().end != b) tin.appendChainEdge(tri, (e + 1) % 3, c.left, false);
    c.crossed.push_back(tri);
    c.lastTriangle = tri, c.lastExit = e;
    c.previousWasVertex = false;
    return true;
}

// The piece's walk reaches its end: either straight along an existing edge, which is shown and
// locked, or across the last triangle, which closes both chains for the fill.
bool reachPieceEnd(VelkTinBreaklineEdgeContext& c, std::uint32_t tri, std::uint32_t position)
{
    VelkSurfaceTinImp& tin = *c.tin;
    if (c.previousWasVertex) {
        std::uint32_t t;
        Edge e;
        if (!tin.findConnectingEdge(c.current, c.to, &t, &e) && !tin.findConnectingEdge(c.to, c.current, &t, &e))
            return false;
        showAndLockEdge(tin, t, e, c.lock, c.makeVisible);
        return true;
    }
    if (tin.getNeighborTriangleFromEdge(c.lastTriangle, c.lastExit) != tri) return false;
    tin.appendChainEdge(tri, position, c.left, false);
    tin.appendChainEdge(tri, (position + 2) % 3, c.right, true);
    c.crossed.push_back(tri);
    return tin.splitSelfTouchingBoundary(c.left) && tin.splitSelfTouchingBoundary(c.right) &&
           tin.retriangulateAlongBreaklineEdge(c.current, c.to, c.crossed, c.left, c.right, c.lock);
}

bool insertBreaklinePieceCallback(const KoGePoint3d&, VelkSurface::EnumPointsAlongPolylinePointCode, void* data,
                                  std::uint32_t tri, bool, Position vertex, Edge edge)
{
    auto& c = *static_cast<VelkTinBreaklineEdgeContext*>(data);
    if (tri == kNoIndex) return false;
    if (!c.started) {
        if (vertex >= 3) return false;
        c.current = c.tin->findPointFromPointIndex(tri, vertex);
        c.started = c.previousWasVertex = true;
        return c.current == c.from;
    }
    if (edge < 3) return crossPieceEdge(c, tri, edge);
    if (vertex >= 3 || c.tin->findPointFromPointIndex(tri, vertex) != c.to) return false;
    if (!reachPieceEnd(c, tri, vertex)) return false;
    c.previousWasVertex = true;
    c.current = c.to;
    c.reachedEnd = true;
    return true;
}

// A piece that crosses only plain edges, from one existing point to another. It succeeds only when
// its walk reached `to`: a walk stopped by the caller's callback inserts nothing.
bool insertBreaklinePiece(VelkTinBreaklineEdgeContext& piece, std::uint32_t from, std::uint32_t to,
                          VelkSurfaceFindPointsAlongLineCallback* walkCallback)
{
    piece.reset(from, to);
    VelkSurfaceTinImp& tin = *piece.tin;
    const KoGeLineSeg3d segment(tin.getPoint3d(from), tin.getPoint3d(to));
    return tin.enumPointsAlongLine(segment, insertBreaklinePieceCallback, &piece, from, to, walkCallback) &&
           piece.reachedEnd;
}

// The elevation a crossing's point takes, by the option word: the existing one (0x100), the new
// line's there (0x200), or the mean of both (0x400).
double crossingElevation(std::uint32_t options, const VelkTinBreaklineCrossing& c, const KoGePoint3d& a,
                         const KoGePoint3d& b)
{
    if (options & VelkSurfaceTin::kCrossingBreaklinesUseExistingElevation) return c.z;
    double t = 0.0;
    if (std::fabs(a.x - b.x) > std::fabs(a.y - b.y))
        t = (c.x - a.x) / (b.x - a.x);
    else if (a.y != b.y)
        t = (c.y - a.y) / (b.y - a.y);
    const double zn = a.z + (b.z - a.z) * t;
    if (options & VelkSurfaceTin::kCrossingBreaklinesUseNewElevation) return zn;
    return (zn + c.z) * 0.5;
}

// Each crossing's point gets its elevation by the option word: a vertex keeps its place, a locked
// edge gets a new point, unlegalised. The range triangles are hidden once, after the last point.
bool placeCrossingPoints(VelkSurfaceTinImp& tin, std::vector<VelkTinBreaklineCrossing>& crossings, const KoGePoint3d& a,
                         const KoGePoint3d& b)
{
    bool inserted = false;
    for (VelkTinBreaklineCrossing& c : crossings) {
        const double z = crossingElevation(tin.generalOptions(), c, a, b);
        if (c.edge >= 3) {
            if (z != c.z) tin.modifyPoint(c.point, z, false);
            continue;
        }
        // The triangle beyond the crossed edge is still beside the crossing: the walk starts there.
        if (tin.isInNetwork(c.triangle)) tin.rememberFoundTriangle(c.triangle);
        // A point that loading refuses (outside the data clip, say) leaves the segment out.
        std::uint32_t point = kNoIndex;
        const Status st = tin.insertPoint(c.x, c.y, z, VelkSurfacePoint::kAddedPoint, &point, false, false, false);
        if (st != VelkSurfaceStatus::kOk || point == kNoIndex) return false;
        c.point = point;
        inserted = true;
    }
    if (inserted) (void)tin.hideRangePointTriangles();
    return true;
}

} // namespace

void VelkSurfaceTinImp::appendChainEdge(std::uint32_t tri, std::uint32_t edge, std::deque<VelkTinEdgeRecord>& chain,
                                        bool atBack)
{
    const std::uint32_t nb = getNeighborTriangleFromEdge(tri, edge);
    VelkTinEdgeRecord record;
    if (nb != kNoIndex) {
        record = VelkTinEdgeRecord(nb, findEdgeFacingNeighbor(nb, tri), this);
    } else {
        std::uint32_t a, b;
        endPointsOfEdge(tri, edge, a, b);
        record = VelkTinEdgeRecord::open(b, a);
    }
    if (atBack)
        chain.push_back(record);
    else
        chain.push_front(record);
}

bool VelkSurfaceTinImp::retriangulateAlongBreaklineEdge(std::uint32_t from, std::uint32_t to,
                                                        std::vector<std::uint32_t>& crossed,
                                                        std::deque<VelkTinEdgeRecord>& left,
                                                        std::deque<VelkTinEdgeRecord>& right, bool lock)
{
    // Both chains are clipped before anything changes, so that a failure leaves the network whole.
    if (left.size() < 2 || right.size() < 2) return false;
    VelkTinEdgeRecord closeLeft = VelkTinEdgeRecord::open(to, from), closeRight = VelkTinEdgeRecord::open(from, to);
    closeLeft.locked = closeRight.locked = lock ? 1 : 0;
    left.push_back(closeLeft);
    right.push_back(closeRight);
    std::vector<std::uint32_t> leftEars, rightEars;
    if (!earClipPolygon(edgeLoopToPointLoop(left), leftEars) || !earClipPolygon(edgeLoopToPointLoop(right), rightEars))
        return false;
    bool allHidden = true;
    removeTriangles(crossed, &allHidden);
    std::uint32_t tl, tr;
    Edge el, er;
    buildTrianglesFromEars(left, leftEars, nullptr, nullptr, allHidden, true, nullptr);
    if (!findConnectingEdge(from, to, &tl, &el)) return false;
    buildTrianglesFromEars(right, rightEars, nullptr, nullptr, allHidden, true, nullptr);
    if (!findConnectingEdge(to, from, &tr, &er)) return false;
    setNeighbor(tl, el, tr);
    setNeighbor(tr, er, tl);
    return true;
}

VelkSurfaceStatus::Status VelkSurfaceTinImp::insertBreaklineEdge(std::uint32_t p1, std::uint32_t p2, bool lock,
                                                                 std::vector<std::uint32_t>* newPoints,
                                                                 bool makeVisible, bool visibilityBorders,
                                                                 VelkSurfaceFindPointsAlongLineCallback* walkCallback,
                                                                 bool checkUnderInsertion)
{
    std::uint32_t tri;
    Edge edge;
    if (findConnectingEdge(p1, p2, &tri, &edge)) {
        showAndLockEdge(*this, tri, edge, lock, makeVisible);
        return VelkSurfaceStatus::kOk;
    }
    const KoGePoint3d a = getPoint3d(p1), b = getPoint3d(p2);
    if (a.distanceTo(b) < VelkSurfaceTolerances::getPointLiesOnPoint()) return VelkSurfaceStatus::kOk;
    if (checkUnderInsertion && m_edgesUnderInsertion.count({p1, p2})) return VelkSurfaceStatus::kOk;
    // An end outside the network (a deleted or merged point) would fail the first piece only after
    // points went in at the crossings.
    if (ownerTriangle(p1) == kNoIndex || ownerTriangle(p2) == kNoIndex) return VelkSurfaceStatus::kFailed;
    const VelkTinStartIndexCache::LoadingScope loading(m_startIndex);

    VelkTinBreaklineCrossingContext found{this, {}, p1, p2, visibilityBorders};
    if (!enumPointsAlongLine(KoGeLineSeg3d(a, b), collectBreaklineCrossingsCallback, &found, p1, p2, walkCallback))
        return VelkSurfaceStatus::kFailed;
    VelkTinBreaklineEdgeContext piece(this, lock, makeVisible);
    if (found.crossings.empty()) {
        const bool ok = insertBreaklinePiece(piece, p1, p2, walkCallback);
        keepFoundTriangleNear(p2);
        return ok ? VelkSurfaceStatus::kOk : VelkSurfaceStatus::kFailed;
    }
    // Without a rule for the elevation of crossings, a segment that meets anything is left out.
    if (!(m_generalOptions & kCrossingElevationBits)) return VelkSurfaceStatus::kOk;

    if (!placeCrossingPoints(*this, found.crossings, a, b)) return VelkSurfaceStatus::kFailed;

    std::uint32_t previous = p1;
    bool ok = true;
    for (const VelkTinBreaklineCrossing& c : found.crossings) {
        if (!ok) break;
        const std::uint32_t q = c.point;
        if (previous != q) {
            if (c.edge < 3) {
                ok = insertBreaklinePiece(piece, previous, q, walkCallback);
            } else {
                const bool entered = m_edgesUnderInsertion.insert({p1, p2}).second;
                ok = insertBreaklineEdge(previous, q, lock, newPoints, makeVisible, visibilityBorders, walkCallback,
                                         true) == VelkSurfaceStatus::kOk;
                if (entered) m_edgesUnderInsertion.erase({p1, p2});
            }
        }
        if (newPoints && q != kNoIndex) newPoints->push_back(q);
        previous = q;
    }
    if (ok && previous != p2) ok = insertBreaklinePiece(piece, previous, p2, walkCallback);
    keepFoundTriangleNear(p2);
    return ok ? VelkSurfaceStatus::kOk : VelkSurfaceStatus::kFailed;
}

VelkSurfaceStatus::Status VelkSurfaceTinImp::insertSimpleBreaklineEdge(std::uint32_t p1, std::uint32_t p2, bool lock)
{
    std::uint32_t tri;
    Edge edge;
    if (findConnectingEdge(p1, p2, &tri, &edge)) {
        if (lock) setEdgeLockedFlagBothSides(tri, edge, true);
        return VelkSurfaceStatus::kOk;
    }
    Position at = VelkSurfaceTin::kNoTrianglePoint;
    if (findTriangleAtPoint(p1, &tri, &at, &edge) != VelkSurfaceStatus::kOk || at >= 3)
        return VelkSurfaceStatus::kFailed;
    const double* from = &pointRecord(p1)->m_x;
    const double* to = &pointRecord(p2)->m_x;
    std::uint32_t first = kNoIndex;
    bool alongEdge = false;
    if (!findTriangleAroundPointInDirection(p1, tri, to[0] - from[0], to[1] - from[1], &first, &alongEdge, nullptr) ||
        alongEdge)
        return VelkSurfaceStatus::kFailed;

    // The walk decides everything before the network changes: an exact side for each far vertex, a
    // neighbour across each edge crossed (a segment that leaves the network is refused) and no lock
    // on any of them (the fill would drop it).
    const std::uint32_t k = findPointIndexFromPoint(first, p1);
    const Edge e0 = static_cast<Edge>((k + 1) % 3);
    const std::uint32_t second = getNeighborTriangleFromEdge(first, e0);
    if (second == kNoIndex || getEdgeLockedFlag(first, e0)) return VelkSurfaceStatus::kFailed;
    if (findPointIndexFromPoint(second, p2) < 3) {
        swapSharedEdge(first, second);
        if (!findConnectingEdge(p1, p2, &tri, &edge)) return VelkSurfaceStatus::kFailed;
        if (lock) setEdgeLockedFlagBothSides(tri, edge, true);
        return VelkSurfaceStatus::kOk;
    }
    VelkTinBreaklineEdgeContext walk(this, lock, false);
    appendChainEdge(first, (k + 2) % 3, walk.left, false);
    appendChainEdge(first, k, walk.right, true);
    walk.crossed = {first, second};
    std::uint32_t current = second, previous = first;
    for (std::uint32_t guard = 0;; ++guard) {
        if (guard > m_records->triangleCount()) return VelkSurfaceStatus::kFailed;
        const VelkSurfaceTinTriangle t = *triangleRecord(current);
        const std::uint32_t entry = t.findEdgeFacingNeighbor(previous);
        if (entry >= 3) return VelkSurfaceStatus::kFailed;
        const std::uint32_t o = t.m_points[(entry + 2) % 3];
        const int side = VelkTinPredicates::orientationSign(from, to, &pointRecord(o)->m_x);
        if (side == 0) return VelkSurfaceStatus::kFailed;
        // O on the left: the edge from O to the entry's start is a rim edge on the left, and the walk
        // leaves across the edge from the entry's end to O; the other way round on the right.
        const std::uint32_t exit = side > 0 ? (entry + 1) % 3 : (entry + 2) % 3;
        if (side > 0)
            appendChainEdge(current, (entry + 2) % 3, walk.left, false);
        else
            appendChainEdge(current, (entry + 1) % 3, walk.right, true);
        const std::uint32_t next = t.m_neighbors[exit];
        if (next == kNoIndex || getEdgeLockedFlag(current, exit)) return VelkSurfaceStatus::kFailed;
        walk.crossed.push_back(next);
        previous = current;
        current = next;
        const Position end = findPointIndexFromPoint(current, p2);
        if (end < 3) {
            appendChainEdge(current, end, walk.left, false);
            appendChainEdge(current, (end + 2) % 3, walk.right, true);
            break;
        }
    }
    return splitSelfTouchingBoundary(walk.left) && splitSelfTouchingBoundary(walk.right) &&
                   retriangulateAlongBreaklineEdge(p1, p2, walk.crossed, walk.left, walk.right, lock)
               ? VelkSurfaceStatus::kOk
               : VelkSurfaceStatus::kFailed;
}
