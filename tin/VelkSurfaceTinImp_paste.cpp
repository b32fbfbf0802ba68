// Paste puts a child TIN into this one: the child's border is stitched into a work copy as locked
// edges, the work triangles inside it are removed and the child's triangles copied in. The copy
// replaces this TIN only when every step succeeded and it validates.
#include <cmath>
#include <deque>
#include <memory>
#include <set>
#include <vector>

#include "VelkSurfaceTolerances.h"
#include "foundation/VelkBitArray.h"
#include "platform/geometry/KoGeVector2d.h"
#include "tin/VelkSurfaceTinImp.h"
#include "tin/VelkTinEdgeRecord.h"
#include "tin/VelkTinEdgeTable.h"
#include "tin/VelkTinPasteStitch.h"
#include "tin/VelkTinPredicates.h"

namespace {

// While stitching, new locked edges take a crossed locked edge's elevation, and nothing else runs.
constexpr std::uint32_t kStitchOptions = VelkSurfaceTin::kCrossingBreaklinesUseExistingElevation;

// What the steps of one paste share. Stitching the border fills points, moved, table and list;
// collecting the child's triangles adds the remaining points and fills toCopy; copying then reads
// them all and uses up the table.
struct VelkTinPasteContext {
    PointToPointMap points; // child point -> work point
    // Half-edges waiting for the triangle on their other side, keyed by their two work points.
    // Borrowed from paste, which keeps it alive longer than the context.
    VelkTinEdgeTable* table;
    // Border edges that were split in the work copy, with the points lying between their ends in
    // order from start to end.
    NonSimpleChildFootprintEdgeList list;
    // Child triangles to copy. The set has to be complete before the first copy, because the flip
    // test for moved points looks only at triangles in it.
    std::set<std::uint32_t> toCopy;
    // Child points whose work point ended up at another x or y than the insertion asked for.
    std::set<std::uint32_t> moved;
};

// The arguments handed from step to step. It holds references to the locals of paste and to the
// child, so it must not outlive that call.
struct PasteJob {
    VelkSurfaceTinImp& work;
    VelkSurfaceTinImp& child;
    VelkTinPasteContext& context;
    // Snaps border points to nearby edges before they are inserted. The caller chooses it; paste
    // does not start a second attempt by itself.
    bool retry;
    bool copyHidden;
};

// On the second attempt a point within the edge tolerance of an edge of its work triangle moves
// onto that edge, so that it splits the edge instead of making a sliver.
void snapPointToTriangleEdge(VelkSurfaceTinImp& work, KoGePoint3d& p)
{
    std::uint32_t tri = kNoIndex;
    VelkSurfaceTinImp::Position vertex = VelkSurfaceTin::kNoTrianglePoint;
    VelkSurfaceTinImp::Edge edge = VelkSurfaceTin::kNoTriangleEdge;
    // A position that cannot be located, or that already sits on a vertex, stays as it is.
    if (work.findTriangleAtXY(p.x, p.y, &tri, &vertex, &edge) != VelkSurfaceStatus::kOk || vertex < 3) return;
    KoGePoint3d corners[3];
    work.getPoints(tri, corners);
    // Serves first as the tolerance and then as the smallest distance so far, so an edge must beat
    // both to be chosen.
    double best = VelkSurfaceTolerances::getPointLiesOnTriangleEdge();
    bool found = false;
    KoGePoint3d snapped = p;
    for (int i = 0; i < 3; ++i) {
        const KoGePoint3d& v = corners[i];
        const KoGeVector2d e(corners[(i + 1) % 3].x - v.x, corners[(i + 1) % 3].y - v.y);
        const double length = e.length();
        // An edge without length has no direction, and the divisions below would be by zero.
        if (length == 0.0) continue;
        const double dx = p.x - v.x, dy = p.y - v.y;
        // The cross product over the length is the distance to the edge's line, and t is where the
        // foot falls along it. For an edge from (0, 0) to (10, 0) and a point (4, 0.5), d is 5 /
        // 10 = 0.5 and t is 40 / 100 = 0.4, so the foot is (4, 0).
        const double d = std::fabs(VelkTinPredicates::cross(dx, dy, e.x, e.y)) / length;
        const double t = (dx * e.x + dy * e.y) / (length * length);
        // A distance equal to the tolerance still counts for the first hit; between equal
        // distances the earlier edge stays. With t outside 0 to 1 the foot would lie beyond the
        // ends of the edge.
        if (d > best || (found && d == best) || t < 0.0 || t > 1.0) continue;
        best = d;
        found = true;
        // Only x and y move; the point keeps the child's elevation.
        snapped.x = v.x + t * e.x;
        snapped.y = v.y + t * e.y;
    }
    if (found) p = snapped;
}

// Gives a child border point its work point and records the pair. Any failure ends the paste,
// since stitching needs both ends of each border edge.
VelkSurfaceStatus::Status pasteBoundaryPoint(PasteJob& job, std::uint32_t c)
{
    // Neighbouring border edges share their end points, so a point comes by more than once and
    // must be inserted just once.
    if (job.context.points.lookup(c) != kNoIndex) return VelkSurfaceStatus::kOk;
    KoGePoint3d p = job.child.getPoint3d(c);
    if (job.retry) snapPointToTriangleEdge(job.work, p);
    std::uint32_t w = kNoIndex;
    const VelkSurfaceStatus::Status inserted =
        job.work.insertPoint(p.x, p.y, p.z, VelkSurfacePoint::kAddedPoint, &w, false, false, false);
    if (inserted != VelkSurfaceStatus::kOk) return inserted;
    // Skipped by an elevation rule: the border would have a gap.
    if (w == kNoIndex) return VelkSurfaceStatus::kInvalidPoint;
    VelkSurfaceTinPoint& record = *job.work.pointRecord(w);
    // The child's elevation holds on the border, whatever elevation the work point had after
    // insertion.
    record.m_z = p.z;
    job.context.points.insert(c, w);
    // Compared exactly: even a tiny shift can turn a thin child triangle over, so
    // reconcileMovedPoints has to look at it.
    if (record.m_x != p.x || record.m_y != p.y) job.context.moved.insert(c);
    return VelkSurfaceStatus::kOk;
}

// Expects pasteBoundaryPoint to have run for both ends of each record. Unmatched edges are
// resolved after the loop, once the table and the list hold the results of the whole border.
VelkSurfaceStatus::Status stitchBorderEdges(PasteJob& job, const std::deque<VelkTinEdgeRecord>& border,
                                            VelkSurfaceFindPointsAlongLineCallbackForPaste& callback)
{
    for (const VelkTinEdgeRecord& record : border) {
        const std::uint32_t a = job.context.points.lookup(record.start);
        const std::uint32_t b = job.context.points.lookup(record.end);
        if (a == kNoIndex || b == kNoIndex) return VelkSurfaceStatus::kFailed;
        // The child triangle goes along as start, end and third corner; for edge 1 the third
        // corner is (1 + 2) % 3 = 0.
        const std::uint32_t third = job.child.triangleRecord(record.triangle)->m_points[(record.edge + 2) % 3];
        const std::vector<KoGePoint3d> triangle{job.child.getPoint3d(record.start), job.child.getPoint3d(record.end),
                                                job.child.getPoint3d(third)};
        const VelkSurfaceStatus::Status stitched =
            job.work.stitchFootprintEdge(a, b, *job.context.table, job.context.list, &callback, &triangle);
        if (stitched != VelkSurfaceStatus::kOk) return stitched;
    }
    return job.work.resolveUnmatchedFootprintEdges(*job.context.table, job.context.list);
}

// Inserts the whole border before stitching any edge of it, so each stitched edge finds both of
// its ends in place. visited is filled on the way and later tells which child triangles lie
// outside the border.
VelkSurfaceStatus::Status stitchChildFootprint(PasteJob& job, VelkBitArray& visited)
{
    VelkSurfaceTinImp& work = job.work;
    const std::uint32_t savedOptions = work.generalOptions();
    // The options are changed on the work copy for the stitching alone. The steps below therefore
    // carry a status down to the restoring call instead of returning early.
    work.setGeneralOptions(kStitchOptions);
    std::deque<VelkTinEdgeRecord> border;
    job.child.collectOuterBorderEdges(border, visited);
    // The callback gets the point count from before the border points go in, and setEnd below
    // gives it the count afterwards. Together they bracket the indices of points added in between.
    VelkSurfaceFindPointsAlongLineCallbackForPaste callback(&work, work.records().pointCount());
    VelkSurfaceStatus::Status status = VelkSurfaceStatus::kOk;
    for (const VelkTinEdgeRecord& record : border) {
        status = pasteBoundaryPoint(job, record.start);
        if (status == VelkSurfaceStatus::kOk) status = pasteBoundaryPoint(job, record.end);
        if (status != VelkSurfaceStatus::kOk) break;
    }
    (void)work.hideRangePointTriangles();
    callback.setEnd(work.records().pointCount());
    if (status == VelkSurfaceStatus::kOk) status = stitchBorderEdges(job, border, callback);
    work.setGeneralOptions(savedOptions);
    return status;
}

// True when a triangle around p (in the set, or any when the set is null) without a range point
// would turn clockwise or flat with p at position.
bool wouldFlipIfMoved(VelkSurfaceTinImp& tin, std::uint32_t p, const KoGePoint3d& position,
                      const std::set<std::uint32_t>* set)
{
    std::vector<std::uint32_t> around;
    (void)tin.findAllTrianglesAtPoint(p, around);
    for (const std::uint32_t tri : around) {
        // Triangles with a range point are left out of the test, as are those that will not be
        // copied when a set is given.
        if (tin.triangleHasRangePoint(tri) || (set && !set->count(tri))) continue;
        double corners[3][2];
        const VelkSurfaceTinTriangle& t = *tin.triangleRecord(tri);
        for (int k = 0; k < 3; ++k) {
            // The new position is put in for p on the fly, so the TIN itself stays unchanged. For
            // corners (0, 0), (1, 0) and (0, 1), moving the last to (0, -1) makes the triangle
            // clockwise and the answer true.
            const KoGePoint3d at = t.m_points[k] == p ? position : tin.getPoint3d(t.m_points[k]);
            corners[k][0] = at.x;
            corners[k][1] = at.y;
        }
        if (!isCounterClockwise(corners[0], corners[1], corners[2])) return true;
    }
    return false;
}

// A split border edge at c whose piece next to c would turn over with c at its work position.
bool splitEdgeFlipsAt(PasteJob& job, std::uint32_t c, const KoGePoint3d& workPosition)
{
    std::vector<std::uint32_t> around;
    (void)job.child.findAllTrianglesAtPoint(c, around);
    for (const std::uint32_t tri : around) {
        const VelkSurfaceTinTriangle& t = *job.child.triangleRecord(tri);
        for (std::uint32_t edge = 0; edge < 3; ++edge) {
            const std::uint32_t from = t.m_points[edge], to = t.m_points[(edge + 1) % 3];
            // Only the two edges that meet at c have a piece next to it.
            if (from != c && to != c) continue;
            const NonSimpleChildFootprintEdge* entry =
                job.context.list.find(job.context.points.lookup(from), job.context.points.lookup(to));
            if (!entry || entry->points.empty()) continue;
            const KoGePoint3d o = job.work.getPoint3d(job.context.points.lookup(t.m_points[(edge + 2) % 3]));
            // The points run from the edge's start to its end. For an edge from A to B split at m1
            // and m2, the piece at A ends at m1 and the piece at B begins at m2.
            const KoGePoint3d m = job.work.getPoint3d(from == c ? entry->points.front() : entry->points.back());
            const double pw[2] = {workPosition.x, workPosition.y}, pm[2] = {m.x, m.y}, po[2] = {o.x, o.y};
            // The piece's triangle keeps the child triangle's turn: (c, m, o) or (m, c, o).
            const bool ccw = from == c ? isCounterClockwise(pw, pm, po) : isCounterClockwise(pm, pw, po);
            if (!ccw) return true;
        }
    }
    return false;
}

// Settles, for one child triangle, where its moved corners should be. A shifted work position
// stays if the child's triangles bear it; otherwise the work point goes back to the child's
// coordinates. False means that neither position works, and the copy fails.
bool reconcileMovedPoints(PasteJob& job, const std::uint32_t childPoints[3], const std::uint32_t workPoints[3])
{
    for (int k = 0; k < 3; ++k) {
        const std::uint32_t c = childPoints[k];
        if (!job.context.moved.count(c)) continue;
        const KoGePoint3d pw = job.work.getPoint3d(workPoints[k]), pc = job.child.getPoint3d(c);
        const bool atFault = wouldFlipIfMoved(job.child, c, pw, &job.context.toCopy) || splitEdgeFlipsAt(job, c, pw);
        if (!atFault) continue;
        // Moving the point back must not turn over a triangle that the work copy already has
        // around it, including child triangles copied earlier.
        if (wouldFlipIfMoved(job.work, workPoints[k], pc, nullptr)) return false;
        job.work.setCoordinates(workPoints[k], pc.x, pc.y, pc.z);
    }
    return true;
}

// Links edge of tri to the triangle waiting with the reverse half-edge, or makes it wait.
void linkTriangleEdge(VelkSurfaceTinImp& work, std::uint32_t tri, std::uint32_t edge, VelkTinEdgeTable& table)
{
    // The neighbour across an edge sees it in reverse. If a triangle with the half-edge 5 to 9 is
    // waiting, a new one with 9 to 5 looks up (5, 9) and the two are linked.
    std::uint32_t p = kNoIndex, q = kNoIndex;
    work.endPointsOfEdge(tri, edge, p, q);
    std::uint32_t other = kNoIndex, otherEdge = 3;
    if (table.take(q, p, &other, &otherEdge)) {
        std::uint32_t a = kNoIndex, b = kNoIndex;
        // A first corner of kNoIndex marks a record without usable corners. a and b then keep
        // kNoIndex, and the waiting entry does not pass as current.
        if (otherEdge < 3 && work.triangleRecord(other)->m_points[0] != kNoIndex)
            work.endPointsOfEdge(other, otherEdge, a, b);
        // A later insertion may have rebuilt the waiting triangle: its half-edge is found again.
        VelkSurfaceTinImp::Edge found = VelkSurfaceTin::kNoTriangleEdge;
        bool current = a == q && b == p;
        if (!current && work.findConnectingEdge(q, p, &other, &found)) current = true, otherEdge = found;
        // The slot on the other side must still be free, or an existing link would be overwritten
        // on one side only.
        if (current && other != tri && work.getNeighborTriangleFromEdge(other, otherEdge) == kNoIndex) {
            work.setNeighbors(tri, edge, other, otherEdge);
            return;
        }
        // The waiting triangle was freed since.
        (void)table.take(p, q, nullptr, nullptr);
    }
    // No partner is there yet, so this half-edge waits for a triangle added later.
    table.insert(tri, edge);
}

// Splits a closed loop where it comes back to an earlier point; out-and-back pairs are dropped.
std::vector<std::deque<VelkTinEdgeRecord>> splitIntoSimpleLoops(std::deque<VelkTinEdgeRecord> loop)
{
    std::vector<std::deque<VelkTinEdgeRecord>> loops;
    auto keep = [&loops](std::deque<VelkTinEdgeRecord> stretch) {
        // Fewer than three edges enclose no area.
        if (stretch.size() >= 3) loops.push_back(std::move(stretch));
    };
    for (std::size_t j = 0; j < loop.size(); ++j) {
        for (std::size_t i = 0; i < j; ++i) {
            // Records run backwards around the ring, so a match means records i to j close on
            // themselves. For the ring a, b, c, d, b, e, record 3 (b to d) meets record 1 (c to
            // b): records 1 to 3 become the loop b, c, d, and a, b, e remains.
            if (loop[i].end != loop[j].start) continue;
            std::deque<VelkTinEdgeRecord> stretch(loop.begin() + static_cast<std::ptrdiff_t>(i),
                                                  loop.begin() + static_cast<std::ptrdiff_t>(j) + 1);
            loop.erase(loop.begin() + static_cast<std::ptrdiff_t>(i), loop.begin() + static_cast<std::ptrdiff_t>(j) + 1);
            keep(std::move(stretch));
            // Resumes at the record now in the place of the removed stretch. For i = 0 the
            // unsigned value wraps round, and the loop's increment brings it to 0.
            j = i - 1;
            break;
        }
    }
    // A closed ring is used up by now, because its last record starts where its first one ends;
    // what arrives here is then empty and is dropped.
    keep(std::move(loop));
    return loops;
}

// The child triangle's outline in work points, split border edges replaced by their points; each
// record runs from the later point to the earlier one, so that the triangle lies to its right.
std::deque<VelkTinEdgeRecord> outlineWithSplitEdges(PasteJob& job, const std::uint32_t work[3])
{
    std::vector<std::uint32_t> ring;
    for (int k = 0; k < 3; ++k) {
        ring.push_back(work[k]);
        if (const NonSimpleChildFootprintEdge* entry = job.context.list.find(work[k], work[(k + 1) % 3]))
            ring.insert(ring.end(), entry->points.begin(), entry->points.end());
    }
    std::deque<VelkTinEdgeRecord> loop;
    // A ring 7, 12, 8, 9 gives the records 12 to 7, 8 to 12, 9 to 8 and 7 to 9.
    for (std::size_t k = 0; k < ring.size(); ++k)
        loop.push_back(VelkTinEdgeRecord::open(ring[(k + 1) % ring.size()], ring[k]));
    return loop;
}

// An unsplit triangle is copied as one record. If the stitching put points on one of its edges,
// its outline is filled with several triangles instead, so that they meet the work copy's
// triangles edge to edge.
VelkSurfaceStatus::Status copyChildTriangle(PasteJob& job, std::uint32_t t)
{
    const VelkSurfaceTinTriangle& record = *job.child.triangleRecord(t);
    const std::uint32_t childPoints[3] = {record.m_points[0], record.m_points[1], record.m_points[2]};
    std::uint32_t work[3];
    for (int k = 0; k < 3; ++k) work[k] = job.context.points.lookup(childPoints[k]);
    // Comes before any triangle is added, so that the flip test in the work copy does not meet a
    // half-built copy of this one.
    if (!reconcileMovedPoints(job, childPoints, work)) return VelkSurfaceStatus::kFailed;
    const bool hidden = job.child.getDeletedFlag(t);
    bool split = false;
    for (int k = 0; k < 3; ++k) split = split || job.context.list.find(work[k], work[(k + 1) % 3]) != nullptr;
    if (!split) {
        const std::uint32_t tri = job.work.addTriangle(1);
        if (tri == kNoIndex) return VelkSurfaceStatus::kCannotAddRecord;
        job.work.setPoints(tri, work[0], work[1], work[2]);
        if (job.copyHidden) job.work.setDeletedFlag(tri, hidden);
        for (std::uint32_t edge = 0; edge < 3; ++edge) linkTriangleEdge(job.work, tri, edge, *job.context.table);
        return VelkSurfaceStatus::kOk;
    }
    for (std::deque<VelkTinEdgeRecord>& loop : splitIntoSimpleLoops(outlineWithSplitEdges(job, work))) {
        // A table of its own for each loop, so that the half-edges left in it are those of this
        // filling and not ones waiting from elsewhere.
        VelkTinEdgeTable fresh(&job.work);
        std::vector<std::uint32_t> created;
        if (job.work.fillPolygonByEarClipping(loop, nullptr, &fresh, hidden, true, &created) != 0)
            return VelkSurfaceStatus::kFailed;
        std::vector<VelkTinEdgeTable::Entry> open;
        VelkTinEdgeTable::Iterator it(fresh);
        std::uint32_t p = kNoIndex, q = kNoIndex;
        while (it.next(&p, &q)) {
            VelkTinEdgeTable::Entry entry{kNoIndex, 3, p, q};
            if (fresh.find(p, q, &entry.triangle, &entry.edge)) open.push_back(entry);
        }
        // The open edges of the filling join the shared table like those of an unsplit triangle.
        // They link to the stitched border or to child triangles copied before, or wait for later
        // ones.
        for (const VelkTinEdgeTable::Entry& entry : open)
            linkTriangleEdge(job.work, entry.triangle, entry.edge, *job.context.table);
    }
    return VelkSurfaceStatus::kOk;
}

// Child triangles outside the flooded exterior, their new vertices added to the work copy.
VelkSurfaceStatus::Status collectChildTriangles(PasteJob& job, const VelkBitArray& visited)
{
    std::vector<std::uint32_t> inside;
    const std::uint32_t count = job.child.records().triangleCount();
    for (std::uint32_t tri = 0; tri < count; ++tri)
        if (job.child.isInNetwork(tri) && !(tri < visited.size() && visited[tri])) inside.push_back(tri);
    // Border points have their work points already, so the points added here are the child's other
    // vertices. They are added without triangulating; the copied triangles will connect them.
    for (const std::uint32_t tri : inside)
        for (const std::uint32_t c : job.child.triangleRecord(tri)->m_points) {
            if (job.context.points.lookup(c) != kNoIndex) continue;
            const std::uint32_t w = job.work.addPoint(VelkSurfacePoint::kAddedPoint, 1);
            if (w == kNoIndex) return VelkSurfaceStatus::kCannotAddRecord;
            const KoGePoint3d p = job.child.getPoint3d(c);
            job.work.setCoordinates(w, p.x, p.y, p.z);
            job.context.points.insert(c, w);
        }
    for (const std::uint32_t tri : inside) {
        std::uint32_t w[3];
        for (int k = 0; k < 3; ++k) w[k] = job.context.points.lookup(job.child.triangleRecord(tri)->m_points[k]);
        // Insertion can bring two border points to the same work point. A triangle between them
        // would have no area and is left out.
        if (w[0] != kNoIndex && w[1] != kNoIndex && w[2] != kNoIndex && w[0] != w[1] && w[1] != w[2] && w[0] != w[2])
            job.context.toCopy.insert(tri);
    }
    return VelkSurfaceStatus::kOk;
}

// Works on a stitched border: the table's half-edges mark out the area to clear. The old triangles
// go first, so that their places along the border are free when the child's triangles are linked
// there.
VelkSurfaceStatus::Status replaceFootprint(PasteJob& job, const VelkBitArray& visited)
{
    std::vector<std::uint32_t> inside;
    job.work.collectTrianglesInsideFootprint(*job.context.table, inside);
    (void)job.work.removeTriangles(inside);
    VelkSurfaceStatus::Status status = collectChildTriangles(job, visited);
    for (auto it = job.context.toCopy.begin(); status == VelkSurfaceStatus::kOk && it != job.context.toCopy.end(); ++it)
        status = copyChildTriangle(job, *it);
    // The work copy's points inside the footprint are no vertices any more.
    if (status == VelkSurfaceStatus::kOk) job.work.deletePointsOutsideNetwork();
    return status;
}

} // namespace

// Works on a copy throughout, so a failed paste leaves this TIN as it was.
VelkSurfaceStatus::Status VelkSurfaceTinImp::paste(VelkSurfaceTinImp* child, bool retry, bool copyHidden)
{
    if (!child) return VelkSurfaceStatus::kNoTriangles;
    // With fewer than two triangles here there is nothing to stitch into, and the child is taken
    // over whole.
    if (getNumberOfTriangles() < 2) {
        *this = *child;
        return VelkSurfaceStatus::kOk;
    }
    if (child->getNumberOfTriangles() <= 2) return VelkSurfaceStatus::kNoTriangles;
    VelkSurfaceTinImp work(*this);
    double low[3], high[3];
    child->getDataRange(low, high);
    // The range must take in the child before any border point is inserted. Both corners of its
    // data range are applied, and the exterior triangles are rebuilt only if one of them made the
    // range grow.
    bool grewLow = false, grewHigh = false;
    work.updateRange(low[0], low[1], low[2], &grewLow);
    work.updateRange(high[0], high[1], high[2], &grewHigh);
    if (grewLow || grewHigh) (void)work.recomputeExteriorTriangles(false, true, false);

    VelkTinEdgeTable table(&work);
    VelkTinPasteContext context{{}, &table, {}, {}, {}};
    // One flag for each child triangle, set while the outer border is collected and read when the
    // triangles to copy are chosen.
    VelkBitArray visited(child->records().triangleCount());
    PasteJob job{work, *child, context, retry, copyHidden};
    VelkSurfaceStatus::Status status = stitchChildFootprint(job, visited);
    if (status == VelkSurfaceStatus::kOk) status = replaceFootprint(job, visited);
    // Validation runs whatever the status is, so a copy that does not validate gives kFailed even
    // where a step reported another error.
    if (!work.validate(nullptr)) return VelkSurfaceStatus::kFailed;
    if (status == VelkSurfaceStatus::kOk) assignFromWorkCopy(work);
    return status;
}
