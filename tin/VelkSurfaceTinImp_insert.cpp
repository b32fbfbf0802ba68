/*
 * Inserts stored points into the triangle network, beginning with two triangles that span the four
 * range points. A point is located first, and where it falls picks the path: on a vertex it adds
 * no triangle, on a shared edge two triangles become four, inside a triangle one becomes three.
 * Both splits rewire the neighbours and carry edge locks over, then legalize on request, and set
 * visibility last because it works on the final ring of triangles around the point. The quad tree
 * callback feeds points into this path one at a time and gathers the status in its shared context.
 */
#include "platform/utility/VelkProgress.h"
#include "tin/VelkSurfaceTinImp.h"
#include "tin/VelkTinPointQuadTree.h"

VelkSurfaceStatus::Status VelkSurfaceTinImp::createFirstRangeTriangles()
{
    const std::uint32_t* r = m_rangePoints;
    if (r[0] == kNoIndex) return VelkSurfaceStatus::kNoRangePoints;
    const std::uint32_t t1 = addTriangle(1);
    const std::uint32_t t2 = t1 == kNoIndex ? kNoIndex : addTriangle(1);
    if (t2 == kNoIndex) return VelkSurfaceStatus::kCannotAddRecord;
    // The diagonal r2-r0 is edge 2 of both.
    setPoints(t1, r[0], r[1], r[2]);
    setPoints(t2, r[2], r[3], r[0]);
    // Edge k runs from vertex k to the next one, so edges 0 and 1 are the outer sides of the range
    // and have no neighbour.
    setAllNeighbors(t1, kNoIndex, kNoIndex, t2);
    setAllNeighbors(t2, kNoIndex, kNoIndex, t1);
    trackEditedTriangle(t1);
    trackEditedTriangle(t2);
    return VelkSurfaceStatus::kOk;
}

VelkSurfaceStatus::Status VelkSurfaceTinImp::triangulateStoredPoint(std::uint32_t point, std::uint32_t hint,
                                                                    bool makeVisible, bool legalize,
                                                                    std::uint32_t* survivor)
{
    std::uint32_t tri = kNoIndex;
    Position vertex = VelkSurfaceTin::kNoTrianglePoint;
    Edge edge = VelkSurfaceTin::kNoTriangleEdge;
    const VelkSurfaceStatus::Status found = findTriangleAtPoint(point, &tri, &vertex, &edge, hint);
    if (found != VelkSurfaceStatus::kOk) return found;
    // The located vertex may be the point itself, which is then already in the network and needs
    // nothing. Otherwise the older point stays, the new one is only flagged, and survivor names
    // the one kept. survivor is written in this case alone, so a caller must give it a value
    // beforehand.
    if (vertex < 3) {
        const std::uint32_t kept = triangleRecord(tri)->m_points[vertex];
        if (kept == point) return VelkSurfaceStatus::kOk;
        setDuplicateFlag(point);
        if (survivor) *survivor = kept;
        const VelkSurface::VelkSurfaceBuildCallbacks& cb = buildCallbacks();
        if (cb.duplicatePoint) {
            const VelkSurfaceTinPoint p = *pointRecord(point);
            cb.duplicatePoint(p.m_x, p.m_y, pointRecord(kept)->m_z, p.m_z, cb.duplicatePointData);
        }
        return VelkSurfaceStatus::kOk;
    }
    if (edge < 3) return addTrianglesForPointsSpotOnEdge(point, tri, edge, makeVisible, legalize);
    return splitTriangleAtPoint(point, tri, makeVisible, legalize);
}

// Circle tests read the vertices of a neighbour across an edge; those records lie anywhere in
// memory, so they are fetched ahead while records are written.
void VelkSurfaceTinImp::prefetchVerticesOf(std::uint32_t tri)
{
    // Neighbour entries arrive here unfiltered, so this range test is what skips those without a
    // record.
    if (tri >= m_records->triangleCount()) return;
    const std::uint32_t pointCount = m_records->pointCount();
    for (const std::uint32_t v : triangleRecord(tri)->m_points)
        if (v < pointCount) __builtin_prefetch(pointRecord(v));
}

VelkSurfaceStatus::Status VelkSurfaceTinImp::splitTriangleAtPoint(std::uint32_t point, std::uint32_t tri,
                                                                  bool makeVisible, bool legalize)
{
    // Taken by value: tri's record is overwritten below while its old corners, neighbours and lock
    // bits are still needed.
    const VelkSurfaceTinTriangle old = *triangleRecord(tri);
    if (legalize)
        for (const std::uint32_t nb : old.m_neighbors) prefetchVerticesOf(nb);
    const bool deleted = deletedBit(tri);
    const std::uint32_t a = addTriangle(2);
    if (a == kNoIndex) return VelkSurfaceStatus::kCannotAddRecord;
    // The two records were requested in one call and are used as consecutive indices.
    const std::uint32_t b = a + 1;
    trackEditedTriangle(tri);
    trackEditedTriangle(a);
    trackEditedTriangle(b);

    // tri keeps its edge 2 side and becomes (point, P2, P0); a takes edge 0's side, b edge 1's.
    // Written field by field (the result of setPoints, setAllNeighbors and replaceNeighbor): this
    // runs for every inserted point. The outer neighbours already belong to the network.
    const std::uint32_t* P = old.m_points;
    const std::uint32_t* N = old.m_neighbors;
    VelkSurfaceTinTriangle& rt = *triangleRecord(tri);
    VelkSurfaceTinTriangle& ra = *triangleRecord(a);
    VelkSurfaceTinTriangle& rb = *triangleRecord(b);
    rt.m_points[0] = point, rt.m_points[1] = P[2], rt.m_points[2] = P[0];
    ra.m_points[0] = point, ra.m_points[1] = P[0], ra.m_points[2] = P[1];
    rb.m_points[0] = point, rb.m_points[1] = P[1], rb.m_points[2] = P[2];
    // Edge 0 of each new triangle leaves the point and edge 2 returns to it, so both face a
    // sibling, while edge 1 faces the old outer neighbour. For tri, edge 1 is P2-P0, the old edge
    // 2, hence N[2].
    rt.m_neighbors[0] = b, rt.m_neighbors[1] = N[2], rt.m_neighbors[2] = a;
    ra.m_neighbors[0] = tri, ra.m_neighbors[1] = N[0], ra.m_neighbors[2] = b;
    rb.m_neighbors[0] = a, rb.m_neighbors[1] = N[1], rb.m_neighbors[2] = tri;
    // Each outer edge (edge 1 of its triangle) keeps the lock of the old edge it continues.
    constexpr std::uint32_t kLock0 = VelkSurfaceTinTriangle::kEdge0Locked;
    constexpr std::uint32_t kKept = ~(kLock0 * 7 | VelkSurfaceTinTriangle::kNotInNetwork);
    // Shifts the old edge's lock down to the edge 0 position, then answers with the edge 1 bit.
    // With old edge 2 locked, lockOfOld(2) gives kLock0 << 1, which locks edge 1 of tri; the inner
    // edges start unlocked because kKept clears all three bits.
    const auto lockOfOld = [&](std::uint32_t edge) { return ((old.m_flags >> edge) & kLock0) ? kLock0 << 1 : 0u; };
    const std::uint32_t deletedFlag = deleted ? VelkSurfaceTinTriangle::kDeleted : 0u;
    rt.m_flags = (rt.m_flags & kKept) | lockOfOld(2);
    ra.m_flags = (ra.m_flags & kKept & ~VelkSurfaceTinTriangle::kDeleted) | deletedFlag | lockOfOld(0);
    rb.m_flags = (rb.m_flags & kKept & ~VelkSurfaceTinTriangle::kDeleted) | deletedFlag | lockOfOld(1);
    // The deleted state is held both in the record's flags and in this bit array, so the two are
    // set together. tri keeps its state in both.
    m_deletedTriangles.set(a, deleted);
    m_deletedTriangles.set(b, deleted);
    const bool rangePoint = namesRangePoint(point), range0 = namesRangePoint(P[0]);
    const bool range1 = namesRangePoint(P[1]), range2 = namesRangePoint(P[2]);
    // A triangle counts as a range triangle when at least one corner is a range point;
    // applyVisibilityAroundPoint reads these bits.
    m_rangeTriangles.set(tri, rangePoint | range2 | range0);
    m_rangeTriangles.set(a, rangePoint | range0 | range1);
    m_rangeTriangles.set(b, rangePoint | range1 | range2);
    // P0 ends in a; the point, P1 and P2 in b, which was written last.
    if (P[0] != kNoIndex) pointRecord(P[0])->m_owner = a;
    for (const std::uint32_t v : {point, P[1], P[2]})
        if (v != kNoIndex) pointRecord(v)->m_owner = b;
    // The neighbour across old edge 2 needs no change, since tri still lies on that side.
    if (N[0] != kNoIndex) replaceNeighbor(N[0], tri, a);
    if (N[1] != kNoIndex) replaceNeighbor(N[1], tri, b);

    if (legalize) legalizeAroundPoint(point);
    applyVisibilityAroundPoint(point, makeVisible, deleted);
    return VelkSurfaceStatus::kOk;
}

void VelkSurfaceTinImp::applyVisibilityAroundPoint(std::uint32_t point, bool makeVisible, bool deleted)
{
    // Shown unless they touch a range point, or all hidden.
    const bool hide = !makeVisible && deleted;
    // With makeVisible false, a point put into a hidden triangle leaves its whole ring hidden,
    // while one put into a shown triangle hides only the range triangles.
    forEachTriangleAtPoint(point, VelkSurfaceTin::kClockwise, [&](std::uint32_t tri) {
        setDeletedFlag(tri, hide || rangeTriangleBit(tri));
        trackEditedTriangle(tri);
        return true;
    });
}

VelkSurfaceStatus::Status VelkSurfaceTinImp::addTrianglesForPointsSpotOnEdge(std::uint32_t point, std::uint32_t tri,
                                                                             Edge edge, bool makeVisible, bool legalize)
{
    // An edge on the open border (a TIN without range points) takes no point.
    if (edge >= 3) return VelkSurfaceStatus::kOk;
    const std::uint32_t nb = getNeighborTriangleFromEdge(tri, edge);
    if (nb == kNoIndex) return VelkSurfaceStatus::kOk;
    const bool deletedT = getDeletedFlag(tri), deletedNb = getDeletedFlag(nb);
    std::uint32_t a, d, b, c, nA2, nB2, nB1, nA1;
    const VelkSurfaceStatus::Status quad = getSwapQuadrilateral(tri, nb, &a, &d, &b, &c, &nA2, &nB2, &nB1, &nA1);
    if (quad != VelkSurfaceStatus::kOk) return quad;
    const Edge f = findEdgeFacingNeighbor(nb, tri);
    // Locks are read before any record is rewritten, because the rewrite renumbers the edges. A
    // lock on either side of the shared edge counts for both halves.
    const bool lockSplit = getEdgeLockedFlag(tri, edge) || getEdgeLockedFlag(nb, f);
    const bool lockB1 = getEdgeLockedFlag(tri, (edge + 1) % 3), lockA1 = getEdgeLockedFlag(tri, (edge + 2) % 3);
    const bool lockA2 = getEdgeLockedFlag(nb, (f + 1) % 3), lockB2 = getEdgeLockedFlag(nb, (f + 2) % 3);

    const std::uint32_t ta = addTriangle(1);
    const std::uint32_t tb = ta == kNoIndex ? kNoIndex : addTriangle(1);
    if (tb == kNoIndex) return VelkSurfaceStatus::kCannotAddRecord;
    for (const std::uint32_t t : {tri, nb, ta, tb}) trackEditedTriangle(t);
    // tb is cut from tri and ta from nb, so each takes the state of its own source.
    setDeletedFlag(tb, deletedT);
    setDeletedFlag(ta, deletedNb);

    // The point splits a-b into a-p and p-b.
    setPoints(tri, point, c, a);
    setAllNeighbors(tri, tb, nA1, ta);
    setPoints(ta, point, a, d);
    setAllNeighbors(ta, tri, nA2, nb);
    setPoints(tb, point, b, c);
    setAllNeighbors(tb, nb, nB1, tri);
    setPoints(nb, point, d, b);
    setAllNeighbors(nb, ta, nB2, tb);
    // Only the sides across a-d and b-c changed hands; tri still borders c-a and nb still borders
    // d-b.
    if (nA2 != kNoIndex) replaceNeighbor(nA2, nb, ta);
    if (nB1 != kNoIndex) replaceNeighbor(nB1, tri, tb);

    const bool locks[4][3] = {
        {false, lockA1, lockSplit}, {lockSplit, lockA2, false}, {lockSplit, lockB1, false}, {false, lockB2, lockSplit}};
    const std::uint32_t tris[4] = {tri, ta, tb, nb};
    for (int k = 0; k < 4; ++k)
        for (std::uint32_t e = 0; e < 3; ++e) setEdgeLockedFlag(tris[k], e, locks[k][e]);

    if (legalize) legalizeAroundPoint(point);
    if (makeVisible) {
        applyVisibilityAroundPoint(point, true, false);
        return VelkSurfaceStatus::kOk;
    }
    // Each side keeps the state of the triangle it was cut from: from p-b counter-clockwise up to
    // p-a the old tri's side, from p-a on the neighbour's.
    std::uint32_t fromB = kNoIndex, fromA = kNoIndex;
    Edge unused;
    // Looked up only now, since legalizing may have changed which triangles hold these edges.
    // Without legalizing, the turn from b meets tb, tri, ta, nb, and the state switches at ta.
    findConnectingEdge(point, b, &fromB, &unused);
    findConnectingEdge(point, a, &fromA, &unused);
    bool side = deletedT;
    std::uint32_t t = fromB;
    // The guard bounds the turn should the neighbour links never lead back to fromB.
    for (std::uint32_t guard = 0; t != kNoIndex && guard <= m_records->triangleCount(); ++guard) {
        if (t == fromA) side = deletedNb;
        setDeletedFlag(t, triangleHasRangePoint(t) || side);
        trackEditedTriangle(t);
        t = nextTriangleAtPoint(point, t, VelkSurfaceTin::kCounterClockwise);
        if (t == fromB) break;
    }
    return VelkSurfaceStatus::kOk;
}

bool VelkSurfaceTinImp::triangulateQuadTreePointCallback(std::uint32_t point, std::uint32_t hint, void* context)
{
    auto* ctx = static_cast<VelkTinQuadTreeInsertContext*>(context);
    VelkSurfaceTinImp* tin = ctx->tin;
    ++ctx->handled;
    tin->notifyTriangulateProgress(9, ctx->handled, ctx->total);
    const VelkSurface::VelkSurfaceBuildCallbacks& cb = tin->buildCallbacks();
    // The host's interrupt function returns true to go on. An interruption replaces any failure
    // noted earlier and ends the traversal, whereas a point that fails does not stop the ones
    // after it.
    if (cb.interrupt && !cb.interrupt(cb.interruptData)) {
        *ctx->status = VelkSurfaceStatus::kInterrupted;
        return false;
    }
    const VelkSurfaceStatus::Status st = tin->triangulateStoredPoint(point, hint, true, true);
    // The first failure is what the traversal reports; later successes do not hide it.
    if (*ctx->status == VelkSurfaceStatus::kOk) *ctx->status = st;
    if (tin->m_progressInLoading) VelkProgress::tickTask();
    return true;
}
