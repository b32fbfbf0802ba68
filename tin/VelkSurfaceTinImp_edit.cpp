#include <algorithm>
#include <deque>
#include <limits>
#include <vector>

#include "platform/geometry/KoGeMatrix3d.h"
#include "platform/math/VelkClip.h"
#include "platform/math/VelkGeUtils.h"
#include "tin/VelkSurfaceTinImp.h"
#include "tin/VelkTinEdgeRecord.h"
#include "tin/VelkTinPredicates.h"

namespace {

// Every point type but range points.
constexpr std::uint32_t kDataPointTypes = 0xE;
constexpr double kLargest = std::numeric_limits<double>::max();
// A collapsed triangle folds when the z of its normal falls below this.
constexpr double kFoldedNormalZ = 1e-4;

// The star of a point, by value: the triangles in counter-clockwise order as they were, and the rim
// of the hole they leave, each record's start the next one's end.
struct PointStar {
    std::vector<std::uint32_t> triangles;
    std::vector<VelkSurfaceTinTriangle> records;
    std::deque<VelkTinEdgeRecord> rim;
    bool anyHidden = false;
    // The walk's clockwise half, before it joins the list.
    std::vector<std::uint32_t> backTriangles;
    std::vector<VelkSurfaceTinTriangle> backRecords;

    void clear()
    {
        triangles.clear();
        records.clear();
        backTriangles.clear();
        backRecords.clear();
        rim.clear();
        anyHidden = false;
    }
};

// The buffers of one deletion, kept per thread so that deleting many points allocates little.
struct DeletionWork {
    PointStar star;
    std::vector<std::uint32_t> created;
    std::vector<std::uint32_t> rimPoints;
    std::vector<std::uint32_t> ears;
    std::vector<std::uint32_t> remaining;
    std::vector<KoGePoint2d> at;
};
thread_local DeletionWork t_deletion;

} // namespace

VelkSurfaceStatus::Status VelkSurfaceTinImp::deleteLine(std::uint32_t tri, Edge edge)
{
    const std::uint32_t nb = edge < 3 ? getNeighborTriangleFromEdge(tri, edge) : kNoIndex;
    trackEditedTriangle(tri);
    trackEditedTriangle(nb);
    setDeletedFlag(tri, true);
    if (nb != kNoIndex) setDeletedFlag(nb, true);
    return VelkSurfaceStatus::kOk;
}

VelkSurfaceStatus::Status VelkSurfaceTinImp::deleteLineAtXY(double x, double y)
{
    std::uint32_t tri = kNoIndex;
    Edge edge = VelkSurfaceTin::kNoTriangleEdge;
    const VelkSurfaceStatus::Status found = findEdgeAtXY(x, y, &tri, &edge, 1.0);
    if (found != VelkSurfaceStatus::kOk) return found;
    return deleteLine(tri, edge);
}

VelkSurfaceStatus::Status VelkSurfaceTinImp::swapTriangleEdge(std::uint32_t tri, Edge edge)
{
    const std::uint32_t nb = edge < 3 ? getNeighborTriangleFromEdge(tri, edge) : kNoIndex;
    if (nb == kNoIndex || getDeletedFlag(tri) || getDeletedFlag(nb)) return VelkSurfaceStatus::kTriangleNotVisible;
    if (!canSwapSharedEdge(tri, nb)) return VelkSurfaceStatus::kNotSwappable;
    swapSharedEdge(tri, nb);
    return VelkSurfaceStatus::kOk;
}

namespace {

// Walks the closed star of the point counter-clockwise from its owner; false, nothing gathered, for
// an open star (a point on the border of the network). The star is walked both ways at once, so that
// the records of two triangles are fetched at a time, and the rim's records and points and the star
// triangles' bits are fetched while the walk goes on: all of them lie anywhere in memory.
bool gatherStar(VelkSurfaceTinImp& tin, std::uint32_t point, std::uint32_t owner, PointStar& star)
{
    const std::uint32_t bound = tin.records().triangleCount();
    const auto visit = [&](std::uint32_t tri, VelkSurfaceTinTriangle& t, std::uint32_t& k) {
        tin.prefetchTriangleBits(tri);
        t = *tin.triangleRecord(tri);
        k = t.findPointIndexFromPoint(point);
        if (k >= 3) return false;
        const std::uint32_t outside = t.m_neighbors[(k + 1) % 3];
        if (outside != kNoIndex) __builtin_prefetch(tin.triangleRecord(outside));
        __builtin_prefetch(tin.pointRecord(t.m_points[(k + 1) % 3]));
        return true;
    };
    VelkSurfaceTinTriangle t;
    std::uint32_t k = 3;
    if (!visit(owner, t, k)) return false;
    star.triangles.push_back(owner);
    star.records.push_back(t);
    // Counter-clockwise round the point: across the edge that ends at it; clockwise: the one that starts.
    std::uint32_t ahead = t.m_neighbors[(k + 2) % 3], behind = t.m_neighbors[k];
    std::vector<std::uint32_t>& backTriangles = star.backTriangles;
    std::vector<VelkSurfaceTinTriangle>& backRecords = star.backRecords;
    bool closed = false;
    for (std::uint32_t guard = 0; guard < bound && !closed; ++guard) {
        if (ahead == kNoIndex || behind == kNoIndex) return false;
        VelkSurfaceTinTriangle ta, tb;
        std::uint32_t ka = 3, kb = 3;
        if (!visit(ahead, ta, ka)) return false;
        star.triangles.push_back(ahead);
        star.records.push_back(ta);
        // The walks meet at one triangle, or next to each other.
        if (ahead == behind) {
            closed = true;
            break;
        }
        if (!visit(behind, tb, kb)) return false;
        backTriangles.push_back(behind);
        backRecords.push_back(tb);
        ahead = ta.m_neighbors[(ka + 2) % 3];
        behind = tb.m_neighbors[kb];
        closed = ahead == backTriangles.back();
    }
    if (!closed) return false;
    star.triangles.insert(star.triangles.end(), backTriangles.rbegin(), backTriangles.rend());
    star.records.insert(star.records.end(), backRecords.rbegin(), backRecords.rend());
    for (const std::uint32_t tri : star.triangles) star.anyHidden = star.anyHidden || tin.getDeletedFlag(tri);
    // The far edge of each triangle, seen from outside the star: it runs the other way round in
    // the triangle beyond, which was fetched during the walk.
    for (std::size_t i = 0; i < star.records.size(); ++i) {
        const VelkSurfaceTinTriangle& t = star.records[i];
        const std::uint32_t k = t.findPointIndexFromPoint(point);
        VelkTinEdgeRecord rim = VelkTinEdgeRecord::open(t.m_points[(k + 2) % 3], t.m_points[(k + 1) % 3]);
        if (const std::uint32_t outside = t.m_neighbors[(k + 1) % 3]; outside != kNoIndex) {
            rim.triangle = outside;
            rim.edge = tin.findEdgeFacingNeighbor(outside, star.triangles[i]);
            // A neighbour that does not name the triangle back gives no rim to refill against.
            if (rim.edge >= 3) return false;
            rim.locked = tin.getEdgeLockedFlag(outside, rim.edge) ? 1 : 0;
        }
        star.rim.push_back(rim);
    }
    return true;
}

// Puts the star back as it was (in new records) after a refill that failed: the refill's triangles
// go, each old triangle returns with its vertices, flags and data, linked to the rim and its
// neighbours in the star.
void restoreStar(VelkSurfaceTinImp& tin, const PointStar& star, const std::vector<std::uint32_t>& refill)
{
    tin.removeTriangles(refill);
    const std::size_t n = star.triangles.size();
    const std::uint32_t first = tin.addTriangle(static_cast<std::uint32_t>(n));
    if (first == kNoIndex) return;
    const auto renamed = [&](std::uint32_t old) {
        const auto at = std::find(star.triangles.begin(), star.triangles.end(), old);
        return at == star.triangles.end() ? old : first + static_cast<std::uint32_t>(at - star.triangles.begin());
    };
    for (std::size_t k = 0; k < n; ++k) {
        const std::uint32_t tri = first + static_cast<std::uint32_t>(k);
        VelkSurfaceTinTriangle& r = *tin.triangleRecord(tri);
        r = star.records[k];
        for (std::uint32_t& nb : r.m_neighbors) nb = renamed(nb);
        tin.setPoints(tri, r.m_points[0], r.m_points[1], r.m_points[2]);
        tin.setDeletedFlag(tri, (r.m_flags & VelkSurfaceTinTriangle::kDeleted) != 0);
        const VelkTinEdgeRecord& outside = star.rim[k];
        if (outside.triangle != kNoIndex)
            tin.setNeighborPair(tri, tin.findEdgeFacingNeighbor(tri, outside.triangle), outside.triangle, outside.edge);
        tin.trackEditedTriangle(tri);
    }
}

// Lawson swaps among the refill's triangles until every edge between two of them is Delaunay. The
// legalisation inside the loop turns once around each rim point, which can leave edges that a later
// swap made illegal; the rim itself is Delaunay already, as the triangles beyond it keep their circles.
void completeLegalization(VelkSurfaceTinImp& tin, const std::vector<std::uint32_t>& refill)
{
    const auto inRefill = [&](std::uint32_t tri) {
        return std::find(refill.begin(), refill.end(), tri) != refill.end();
    };
    const std::size_t bound = refill.size() * refill.size() + 1;
    bool swapped = true;
    for (std::size_t pass = 0; swapped && pass < bound; ++pass) {
        swapped = false;
        for (const std::uint32_t tri : refill)
            for (std::uint32_t e = 0; e < 3; ++e) {
                const VelkSurfaceTinTriangle t = *tin.triangleRecord(tri);
                const std::uint32_t nb = t.m_neighbors[e];
                if (nb == kNoIndex || !inRefill(nb)) continue;
                swapped = tin.swapEdgeIfNotDelaunay(tri, t.m_points[(e + 2) % 3], nb) || swapped;
            }
    }
}

// The ears of the rim in the order that gives the Delaunay triangulation of the hole: each ear turns
// counter-clockwise and has no point of the rim strictly inside its circumcircle, so it is a triangle
// of the Delaunay triangulation of the rim's points, which inside the hole is the surface's own once
// the point is gone. Such an ear always exists on the rim of a Delaunay star; false when none is
// found (a star that is not Delaunay), ears then empty.
bool findDelaunayEars(VelkSurfaceTinImp& tin, const std::vector<std::uint32_t>& points, DeletionWork& work)
{
    std::vector<std::uint32_t>& ears = work.ears;
    ears.clear();
    const std::size_t n = points.size();
    if (n < 3) return false;
    std::vector<KoGePoint2d>& at = work.at;
    at.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
        const VelkSurfaceTinPoint& p = *tin.pointRecord(points[k]);
        at[k] = {p.m_x, p.m_y};
    }
    const auto isDelaunayEar = [&](std::uint32_t i, std::uint32_t j, std::uint32_t k) {
        if (VelkGeUtils::pointsInCcwOrder2d(at[i], at[j], at[k]) != VelkGeUtils::kCounterClockwise) return false;
        const double a[2] = {at[i].x, at[i].y}, b[2] = {at[j].x, at[j].y}, c[2] = {at[k].x, at[k].y};
        for (std::uint32_t q = 0; q < n; ++q) {
            const double d[2] = {at[q].x, at[q].y};
            if (q != i && q != j && q != k && VelkTinPredicates::incircle(a, b, c, d) > 0.0) return false;
        }
        return true;
    };
    std::vector<std::uint32_t>& remaining = work.remaining;
    remaining.resize(n);
    for (std::uint32_t k = 0; k < n; ++k) remaining[k] = k;
    std::size_t current = 0;
    while (remaining.size() > 3) {
        const std::size_t m = remaining.size();
        std::size_t tried = 0;
        for (; tried < m; ++tried, current = (current + 1) % m) {
            const std::uint32_t i = remaining[current], j = remaining[(current + 1) % m],
                                k = remaining[(current + 2) % m];
            if (!isDelaunayEar(i, j, k)) continue;
            ears.insert(ears.end(), {i, j, k});
            const std::size_t cut = (current + 1) % m;
            remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(cut));
            if (cut < current) --current;
            break;
        }
        if (tried == m) {
            ears.clear();
            return false;
        }
    }
    ears.insert(ears.end(), remaining.begin(), remaining.end());
    return true;
}

// Refills the hole by ear clipping: with Delaunay ears when the rim allows, else by the ears of the
// polygon filling, legalised inside the loop and then throughout the refill.
bool refillByEarClipping(VelkSurfaceTinImp& tin, std::deque<VelkTinEdgeRecord>& rim, bool hideAll, DeletionWork& work)
{
    std::vector<std::uint32_t>& created = work.created;
    tin.edgeLoopToPointLoop(rim, work.rimPoints);
    if (findDelaunayEars(tin, work.rimPoints, work))
        return tin.buildTrianglesFromEars(rim, work.ears, nullptr, nullptr, hideAll, false, &created, true);
    if (tin.fillPolygonByEarClipping(rim, nullptr, nullptr, hideAll, true, &created) != 0) return false;
    completeLegalization(tin, created);
    return true;
}

} // namespace

VelkSurfaceStatus::Status VelkSurfaceTinImp::deletePoint(std::uint32_t point, std::vector<std::uint32_t>* newTriangles,
                                                         bool randomized)
{
    // The range points hold the network together; they are never deleted.
    if (isRangePoint(point)) return VelkSurfaceStatus::kFailed;
    const std::uint32_t owner = ownerTriangle(point);
    DeletionWork& work = t_deletion;
    std::vector<std::uint32_t>& created = work.created;
    created.clear();
    if (owner != kNoIndex) {
        PointStar& star = work.star;
        star.clear();
        if (!gatherStar(*this, point, owner, star)) return VelkSurfaceStatus::kFailed;
        removeTriangles(star.triangles);
        pointRecord(point)->m_owner = kNoIndex;
        // A refill beside hidden ground stays hidden. Ear clipping leaves the rim as it was when it
        // finds no ear, so the Delaunay refill can still take it.
        bool filled = false;
        if (!randomized) filled = refillByEarClipping(*this, star.rim, star.anyHidden, work);
        if (!filled) filled = retriangulateHoleRandomized(star.rim, star.anyHidden, &created);
        if (!filled) {
            restoreStar(*this, star, created);
            return VelkSurfaceStatus::kFailed;
        }
    }
    setPointDeletedFlag(point, true);
    dropPointQuadTree();
    if (isTrackingBoundingBox()) addEffectedPoint(point);
    if (newTriangles) newTriangles->assign(created.begin(), created.end());
    return VelkSurfaceStatus::kOk;
}

VelkSurfaceStatus::Status VelkSurfaceTinImp::movePoint(std::uint32_t point, const KoGePoint3d& to)
{
    // What loading would skip is refused before anything changes, so the point is never lost.
    const VelkClip* clip = getDataClip();
    if (!acceptsLoadedPoint(to.x, to.y, to.z, true) || (clip && !clip->pointInPolygon(to)))
        return VelkSurfaceStatus::kInvalidPoint;
    const auto type = static_cast<VelkSurfacePoint::VelkSurfacePointType>(getPointType(point));
    const KoGePoint3d from = getPoint3d(point);
    const VelkSurfaceStatus::Status deleted = deletePoint(point, nullptr, false);
    if (deleted != VelkSurfaceStatus::kOk) return deleted;
    std::uint32_t moved = kNoIndex;
    const VelkSurfaceStatus::Status inserted = insertPoint(to.x, to.y, to.z, type, &moved, true, true, true);
    if (inserted == VelkSurfaceStatus::kOk) return inserted;
    // The new record goes and the point returns to where it was.
    if (moved != kNoIndex && moved != point) {
        if (ownerTriangle(moved) != kNoIndex)
            (void)deletePoint(moved, nullptr, false);
        else
            setPointDeletedFlag(moved, true);
    }
    (void)insertPoint(from.x, from.y, from.z, type, nullptr, true, true, true);
    return inserted;
}

VelkSurfaceStatus::Status VelkSurfaceTinImp::raiseLower(double dz)
{
    struct Shift {
        VelkSurfaceTinImp* tin;
        double dz;
    } shift{this, dz};
    m_records->enumPoints(
        [](std::uint32_t point, void* user) {
            const auto& s = *static_cast<Shift*>(user);
            s.tin->pointRecord(point)->m_z += s.dz;
            return true;
        },
        &shift, 0xFFFFFFFFu, true);
    return VelkSurfaceStatus::kOk;
}

namespace {

// The plan position of a vertex after the transformation: data points move, range points stay until
// the range is set again.
KoGePoint2d movedPosition(VelkSurfaceTinImp& tin, std::uint32_t point, const KoGeMatrix3d& matrix)
{
    const KoGePoint3d p = tin.getPoint3d(point);
    if (!(tin.getPointType(point) & kDataPointTypes)) return {p.x, p.y};
    const KoGePoint3d q = matrix.apply(p);
    return {q.x, q.y};
}

// Every triangle between data points still turns counter-clockwise after the transformation.
bool keepsTrianglesCounterClockwise(VelkSurfaceTinImp& tin, const KoGeMatrix3d& matrix)
{
    const std::uint32_t count = tin.records().triangleCount();
    for (std::uint32_t tri = 0; tri < count; ++tri) {
        if (!tin.isInNetwork(tri) || tin.triangleHasRangePoint(tri)) continue;
        const VelkSurfaceTinTriangle t = *tin.triangleRecord(tri);
        if (VelkGeUtils::pointsInCcwOrder2d(
                movedPosition(tin, t.m_points[0], matrix), movedPosition(tin, t.m_points[1], matrix),
                movedPosition(tin, t.m_points[2], matrix)) != VelkGeUtils::kCounterClockwise)
            return false;
    }
    return true;
}

} // namespace

VelkSurfaceStatus::Status VelkSurfaceTinImp::transformBy(const KoGeMatrix3d& matrix)
{
    // A mirror or a collapse to a line would turn triangles clockwise or flat: refused up front.
    if (!keepsTrianglesCounterClockwise(*this, matrix)) return VelkSurfaceStatus::kFailed;
    struct Move {
        VelkSurfaceTinImp* tin;
        const KoGeMatrix3d* matrix;
        KoGePoint3d min, max;
        bool any;
    } move{this, &matrix, KoGePoint3d(kLargest, kLargest, kLargest), KoGePoint3d(-kLargest, -kLargest, -kLargest),
           false};
    m_records->enumPoints(
        [](std::uint32_t point, void* user) {
            auto& m = *static_cast<Move*>(user);
            const KoGePoint3d p = m.matrix->apply(m.tin->getPoint3d(point));
            m.tin->setCoordinates(point, p.x, p.y, p.z);
            m.min.set(std::min(m.min.x, p.x), std::min(m.min.y, p.y), std::min(m.min.z, p.z));
            m.max.set(std::max(m.max.x, p.x), std::max(m.max.y, p.y), std::max(m.max.z, p.z));
            m.any = true;
            return true;
        },
        &move, kDataPointTypes, true);
    // Without data points there is no extent to move the range to.
    if (!move.any) return VelkSurfaceStatus::kOk;
    dropPointQuadTree();
    setRange(move.min.x, move.min.y, move.min.z, move.max.x, move.max.y, move.max.z);
    return recomputeExteriorTriangles(true, true, false) ? VelkSurfaceStatus::kOk : VelkSurfaceStatus::kFailed;
}

namespace {

// The two triangles of the edge q -> p and, for each, the outer neighbours that the collapse joins:
// across the edge opposite q (A) and the edge opposite p (B), with their edges facing the triangle.
struct CollapsedSide {
    std::uint32_t tri;
    std::uint32_t nbA, edgeA, nbB, edgeB;
    bool lockA, lockB;
};

bool findCollapsedSide(VelkSurfaceTinImp& tin, std::uint32_t tri, std::uint32_t q, std::uint32_t p, CollapsedSide& side)
{
    const VelkSurfaceTinTriangle t = *tin.triangleRecord(tri);
    const std::uint32_t kq = t.findPointIndexFromPoint(q), kp = t.findPointIndexFromPoint(p);
    if (kq >= 3 || kp >= 3) return false;
    // Each edge starts at the vertex after the point it lies opposite.
    const std::uint32_t a = (kq + 1) % 3, b = (kp + 1) % 3;
    side = {
        tri, t.m_neighbors[a], 3, t.m_neighbors[b], 3, tin.getEdgeLockedFlag(tri, a), tin.getEdgeLockedFlag(tri, b)};
    if (side.nbA == kNoIndex || side.nbB == kNoIndex) return false;
    side.edgeA = tin.findEdgeFacingNeighbor(side.nbA, tri);
    side.edgeB = tin.findEdgeFacingNeighbor(side.nbB, tri);
    return side.edgeA < 3 && side.edgeB < 3;
}

// Both sides of the edge q -> p, each with its two outer neighbours; false when one is missing or an
// end is a range point.
bool findCollapsedSides(VelkSurfaceTinImp& tin, std::uint32_t q, std::uint32_t p, CollapsedSide sides[2])
{
    if (tin.isRangePoint(q) || tin.isRangePoint(p)) return false;
    std::uint32_t t1 = kNoIndex;
    VelkSurfaceTin::VelkSurfaceTinTriangleEdge e = VelkSurfaceTin::kNoTriangleEdge;
    if (!tin.findConnectingEdge(q, p, &t1, &e)) return false;
    const std::uint32_t t2 = tin.getNeighborTriangleFromEdge(t1, e);
    return t2 != kNoIndex && findCollapsedSide(tin, t1, q, p, sides[0]) && findCollapsedSide(tin, t2, q, p, sides[1]);
}

void joinOuterNeighbors(VelkSurfaceTinImp& tin, const CollapsedSide& s)
{
    // The two outer edges become one shared edge, locked when either was.
    const auto join = [&](std::uint32_t nb, std::uint32_t edge, std::uint32_t other, bool otherLocked) {
        tin.setNeighbor(nb, edge, other);
        if (otherLocked) tin.setEdgeLockedFlag(nb, edge, true);
        const VelkSurfaceTinTriangle r = *tin.triangleRecord(nb);
        tin.pointRecord(r.m_points[edge])->m_owner = nb;
        tin.pointRecord(r.m_points[(edge + 1) % 3])->m_owner = nb;
    };
    join(s.nbA, s.edgeA, s.nbB, s.lockB);
    join(s.nbB, s.edgeB, s.nbA, s.lockA);
}

} // namespace

VelkSurfaceStatus::Status VelkSurfaceTinImp::collapseEdge(std::uint32_t q, std::uint32_t p,
                                                          const KoGePoint3d& newPosition)
{
    CollapsedSide sides[2];
    if (!findCollapsedSides(*this, q, p, sides)) return VelkSurfaceStatus::kFailed;
    std::vector<std::uint32_t> around;
    forEachTriangleAtPoint(q, VelkSurfaceTin::kClockwise, [&](std::uint32_t tri) {
        around.push_back(tri);
        return true;
    });
    for (const CollapsedSide& s : sides) joinOuterNeighbors(*this, s);
    freeTriangle(sides[0].tri);
    freeTriangle(sides[1].tri);
    setCoordinates(p, newPosition.x, newPosition.y, newPosition.z);
    for (const std::uint32_t tri : around) {
        if (tri == sides[0].tri || tri == sides[1].tri) continue;
        pointRecord(p)->m_owner = tri;
        VelkSurfaceTinTriangle& t = *triangleRecord(tri);
        const std::uint32_t k = t.findPointIndexFromPoint(q);
        if (k < 3) t.m_points[k] = p;
        setPoints(tri, t.m_points[0], t.m_points[1], t.m_points[2]);
    }
    setPointDeletedFlag(q, true);
    dropPointQuadTree();
    return VelkSurfaceStatus::kOk;
}

bool VelkSurfaceTinImp::isEdgeCollapseValid(std::uint32_t q, std::uint32_t p, const KoGePoint3d& newPosition)
{
    CollapsedSide sides[2];
    if (!findCollapsedSides(*this, q, p, sides)) return false;
    bool valid = true;
    for (const std::uint32_t centre : {q, p}) {
        forEachTriangleAtPoint(centre, VelkSurfaceTin::kClockwise, [&](std::uint32_t tri) {
            if (tri == sides[0].tri || tri == sides[1].tri) return true;
            KoGePoint3d corners[3];
            getPoints(tri, corners);
            const std::uint32_t k = findPointIndexFromPoint(tri, centre);
            if (k >= 3) return valid = false;
            corners[k] = newPosition;
            return valid = VelkGeUtils::getNormal(corners[0], corners[1], corners[2]).z >= kFoldedNormalZ;
        });
        if (!valid) return false;
    }
    return true;
}
