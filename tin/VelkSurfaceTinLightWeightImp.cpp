#include "tin/VelkSurfaceTinLightWeightImp.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <numeric>
#include <vector>

#include "platform/geometry/KoGeTol.h"
#include "platform/math/VelkGeUtils.h"
#include "tin/VelkTinEdgeRecord.h"

// The extremes in the order left, bottom, right, top, left (the tie rules of the exterior upkeep)
// and the elevation span of the points triangulated so far.
struct VelkSurfaceTinLightWeightImp::Extent {
    std::uint32_t extremes[5];
    double minZ = std::numeric_limits<double>::max();
    double maxZ = std::numeric_limits<double>::lowest();
};

VelkSurfaceTinLightWeightImp::VelkSurfaceTinLightWeightImp() : VelkSurfaceTinImp(nullptr, nullptr, false) {}

VelkSurfaceTinLightWeightImp::~VelkSurfaceTinLightWeightImp() = default;

void VelkSurfaceTinLightWeightImp::emptyAll(bool resetRangePoints, bool removeDataClip)
{
    VelkSurfaceTinImp::emptyAll(resetRangePoints, removeDataClip);
}

void VelkSurfaceTinLightWeightImp::getPoints(std::uint32_t tri, KoGePoint3d points[3])
{
    VelkSurfaceTinImp::getPoints(tri, points);
}

KoGePoint3d VelkSurfaceTinLightWeightImp::getPoint3d(std::uint32_t point)
{
    return VelkSurfaceTinImp::getPoint3d(point);
}

std::uint32_t VelkSurfaceTinLightWeightImp::getNumberOfPoints(std::uint32_t typeMask, std::uint32_t* total,
                                                              std::uint32_t* active, std::uint32_t* removed)
{
    return VelkSurfaceTinImp::getNumberOfPoints(typeMask, total, active, removed);
}

namespace {

VelkGeUtils::VelkThreePtsDir turnOf(VelkSurfaceTinImp& tin, std::uint32_t a, std::uint32_t b, std::uint32_t c)
{
    const VelkSurfaceTinPoint &pa = *tin.pointRecord(a), &pb = *tin.pointRecord(b), &pc = *tin.pointRecord(c);
    return VelkGeUtils::pointsInCcwOrder2d({pa.m_x, pa.m_y}, {pb.m_x, pb.m_y}, {pc.m_x, pc.m_y});
}

} // namespace

VelkSurfaceStatus::Status VelkSurfaceTinLightWeightImp::triangulatePolygonFace(KoArray<KoGePoint3d>& points)
{
    if (points.length() < 3) return VelkSurfaceStatus::kInsufficientData;
    std::uint32_t first = kNoIndex;
    const std::uint32_t count = storeSortedPoints(points, first);
    if (first == kNoIndex) return VelkSurfaceStatus::kCannotAddRecord;
    if (count < 3) return VelkSurfaceStatus::kNoTriangles;
    Extent extent;
    std::uint32_t next = kNoIndex;
    VelkSurfaceStatus::Status st = buildFirstFan(first, count, next, extent);
    if (st != VelkSurfaceStatus::kOk) return st;
    const std::uint32_t end = first + count;
    if (next < end) {
        // The sweep front is the hull edge that ends at the point triangulated last.
        const std::uint32_t owner = ownerTriangle(next - 1);
        if (owner == kNoIndex) return VelkSurfaceStatus::kFailed;
        HalfEdge front = hullEdgeEndingAt(next - 1, owner);
        if (front.edge >= 3) return VelkSurfaceStatus::kFailed;
        for (std::uint32_t u = next; u < end; ++u) {
            st = sweepPoint(u, front, extent);
            if (st != VelkSurfaceStatus::kOk) return st;
        }
    }
    return buildExterior(extent);
}

// Stores the points ordered by x, then y, each only once within the equal-point tolerance of the one
// kept before it; the records left over are deleted. Returns the number kept, first the first record
// (kNoIndex when none could be added).
std::uint32_t VelkSurfaceTinLightWeightImp::storeSortedPoints(const KoArray<KoGePoint3d>& points, std::uint32_t& first)
{
    const std::uint32_t n = static_cast<std::uint32_t>(points.length());
    std::vector<std::uint32_t> order(n);
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return points[a].x < points[b].x || (points[a].x == points[b].x && points[a].y < points[b].y);
    });
    first = addPoint(VelkSurfacePoint::kAddedPoint, n);
    if (first == kNoIndex) return 0;
    const double tol = KoGeContext::gTol.equalPoint();
    std::uint32_t kept = 0;
    for (const std::uint32_t k : order) {
        const KoGePoint3d& p = points[k];
        if (kept > 0) {
            const VelkSurfaceTinPoint& last = *pointRecord(first + kept - 1);
            if (std::fabs(p.x - last.m_x) <= tol && std::fabs(p.y - last.m_y) <= tol) continue;
        }
        setCoordinates(first + kept++, p.x, p.y, p.z);
    }
    for (std::uint32_t k = kept; k < n; ++k) setPointDeletedFlag(first + k, true);
    return kept;
}

// Joins the leading run of collinear points p0, p1, ... to the first point k off their line by a fan
// of counter-clockwise triangles; next becomes the point after k. kNoTriangles when every point is
// collinear.
VelkSurfaceStatus::Status VelkSurfaceTinLightWeightImp::buildFirstFan(std::uint32_t first, std::uint32_t count,
                                                                      std::uint32_t& next, Extent& extent)
{
    const std::uint32_t end = first + count;
    std::uint32_t k = first + 2;
    while (k < end && turnOf(*this, first, first + 1, k) == VelkGeUtils::kCollinear) ++k;
    if (k == end) return VelkSurfaceStatus::kNoTriangles;
    const bool ccw = turnOf(*this, first, first + 1, k) == VelkGeUtils::kCounterClockwise;
    const std::uint32_t segments = k - first - 1;
    const std::uint32_t fan = addTriangle(segments);
    if (fan == kNoIndex) return VelkSurfaceStatus::kCannotAddRecord;
    for (std::uint32_t i = 0; i < segments; ++i) {
        const std::uint32_t tri = fan + i, a = first + i, b = first + i + 1;
        if (ccw)
            setPoints(tri, a, b, k);
        else
            setPoints(tri, b, a, k);
        triangleRecord(tri)->m_flags &= ~VelkSurfaceTinTriangle::kNotInNetwork;
        // Consecutive fan triangles share the spoke to p(i): edge 1 and edge 2 (or the reverse).
        if (i > 0) setNeighborPair(tri - 1, ccw ? 1 : 2, tri, ccw ? 2 : 1);
    }
    std::fill(std::begin(extent.extremes), std::end(extent.extremes), first);
    for (std::uint32_t p = first; p <= k; ++p) widen(extent, p);
    next = k + 1;
    return VelkSurfaceStatus::kOk;
}

void VelkSurfaceTinLightWeightImp::widen(Extent& extent, std::uint32_t point)
{
    updateExtremePoints(extent.extremes, point);
    const double z = pointRecord(point)->m_z;
    extent.minZ = std::min(extent.minZ, z);
    extent.maxZ = std::max(extent.maxZ, z);
}

// The hull edge that ends at point, found by turning counter-clockwise from tri to the border.
VelkSurfaceTinLightWeightImp::HalfEdge VelkSurfaceTinLightWeightImp::hullEdgeEndingAt(std::uint32_t point,
                                                                                      std::uint32_t tri)
{
    Edge edge = VelkSurfaceTin::kNoTriangleEdge;
    std::uint32_t before = kNoIndex;
    findNextBoundaryEdge(point, tri, edge, before);
    return {tri, edge};
}

// The hull edge that starts at point, found by turning clockwise from tri to the border.
VelkSurfaceTinLightWeightImp::HalfEdge VelkSurfaceTinLightWeightImp::hullEdgeStartingAt(std::uint32_t point,
                                                                                        std::uint32_t tri)
{
    for (std::uint32_t guard = 0; guard <= records().triangleCount(); ++guard) {
        const std::uint32_t next = nextTriangleAtPoint(point, tri, VelkSurfaceTin::kClockwise);
        if (next == kNoIndex) break;
        tri = next;
    }
    return {tri, findPointIndexFromPoint(tri, point)};
}

// The run of hull edges that u sees (strictly on their outer side), in hull order, grown from the
// front edge both ways; false when u sees none. The point triangulated last, where the front edge
// ends, has the largest x (then y) so far, so u sees it and one of its two hull edges.
bool VelkSurfaceTinLightWeightImp::collectVisibleHull(std::uint32_t u, const HalfEdge& front,
                                                      std::deque<HalfEdge>& chain)
{
    const auto startOf = [&](const HalfEdge& h) { return triangleRecord(h.triangle)->m_points[h.edge]; };
    const auto endOf = [&](const HalfEdge& h) { return triangleRecord(h.triangle)->m_points[(h.edge + 1) % 3]; };
    const auto sees = [&](const HalfEdge& h) {
        return h.edge < 3 && turnOf(*this, startOf(h), endOf(h), u) == VelkGeUtils::kClockwise;
    };
    chain.clear();
    // A run of hull edges has fewer edges than there are points.
    const std::uint32_t bound = records().pointCount();
    if (sees(front)) {
        chain.push_back(front);
        HalfEdge h = hullEdgeEndingAt(startOf(front), front.triangle);
        for (std::uint32_t guard = 0; guard < bound && sees(h); ++guard) {
            chain.push_front(h);
            h = hullEdgeEndingAt(startOf(h), h.triangle);
        }
    }
    HalfEdge h = hullEdgeStartingAt(endOf(front), front.triangle);
    for (std::uint32_t guard = 0; guard < bound && sees(h); ++guard) {
        chain.push_back(h);
        h = hullEdgeStartingAt(endOf(h), h.triangle);
    }
    return !chain.empty();
}

// Joins u to the hull edges it sees, legalises around it and moves the front to the hull edge that
// ends at u. A point that sees no edge stays out of the triangulation.
VelkSurfaceStatus::Status VelkSurfaceTinLightWeightImp::sweepPoint(std::uint32_t u, HalfEdge& front, Extent& extent)
{
    std::deque<HalfEdge> chain;
    if (!collectVisibleHull(u, front, chain)) return VelkSurfaceStatus::kOk;
    // The hole lies to the right of each record: the hull edges from the last back to the first,
    // then the two open sides to u.
    std::deque<VelkTinEdgeRecord> loop;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) loop.emplace_back(it->triangle, it->edge, &tin());
    const std::uint32_t firstStart = triangleRecord(chain.front().triangle)->m_points[chain.front().edge];
    const std::uint32_t lastEnd = triangleRecord(chain.back().triangle)->m_points[(chain.back().edge + 1) % 3];
    loop.push_back(VelkTinEdgeRecord::open(u, firstStart));
    loop.push_back(VelkTinEdgeRecord::open(lastEnd, u));
    if (fillPolygonByEarClipping(loop, nullptr, nullptr, false, false) != 0) return VelkSurfaceStatus::kFailed;
    widen(extent, u);
    legalizeNewPoint(u);
    const std::uint32_t owner = ownerTriangle(u);
    if (owner == kNoIndex) return VelkSurfaceStatus::kFailed;
    front = hullEdgeEndingAt(u, owner);
    return front.edge < 3 ? VelkSurfaceStatus::kOk : VelkSurfaceStatus::kFailed;
}

// Lawson swaps around the new point: each triangle at u is tested across its edge opposite u while
// it swaps, and every neighbour that a swap gives u is tested the same way.
void VelkSurfaceTinLightWeightImp::legalizeNewPoint(std::uint32_t u)
{
    std::vector<std::uint32_t> star, handled, queue;
    findAllTrianglesAtPoint(u, star);
    const std::uint32_t bound = records().triangleCount();
    for (const std::uint32_t start : star) {
        if (std::find(handled.begin(), handled.end(), start) != handled.end()) continue;
        queue.assign(1, start);
        for (std::size_t k = 0; k < queue.size(); ++k) {
            const std::uint32_t tri = queue[k];
            for (std::uint32_t guard = 0; guard < bound; ++guard) {
                const std::uint32_t nb = findOppositeNeighborFromPoint(tri, u);
                if (nb == kNoIndex || !swapEdgeIfNotDelaunay(tri, u, nb)) break;
                queue.push_back(nb);
            }
            handled.push_back(tri);
        }
    }
}

// The hull edges walked back from `from` to `to` (each record the edge that ends at the point
// reached); false when a point has no triangle or is met twice.
bool VelkSurfaceTinLightWeightImp::collectHullChain(std::uint32_t from, std::uint32_t to,
                                                    std::deque<VelkTinEdgeRecord>& chain)
{
    chain.clear();
    bool simple = true;
    std::vector<std::uint32_t> marked;
    std::uint32_t point = from;
    for (std::uint32_t guard = 0; point != to; ++guard) {
        const std::uint32_t tri = ownerTriangle(point);
        VelkSurfaceTinPoint& record = *pointRecord(point);
        if (tri == kNoIndex || (record.m_flags & VelkSurfaceTinPoint::kProcessed) || guard > records().pointCount()) {
            simple = false;
            break;
        }
        record.m_flags |= VelkSurfaceTinPoint::kProcessed;
        marked.push_back(point);
        const HalfEdge h = hullEdgeEndingAt(point, tri);
        if (h.edge >= 3) {
            simple = false;
            break;
        }
        chain.emplace_back(h.triangle, h.edge, &tin());
        point = chain.back().start;
    }
    for (const std::uint32_t p : marked) pointRecord(p)->m_flags &= ~VelkSurfaceTinPoint::kProcessed;
    return simple;
}

// Range points around the extent and the hidden ring between them and the hull: one triangle on each
// range edge, reaching to the next extreme, and the pockets at the corners filled by ear clipping.
VelkSurfaceStatus::Status VelkSurfaceTinLightWeightImp::buildExterior(const Extent& extent)
{
    const std::uint32_t* ext = extent.extremes;
    std::deque<VelkTinEdgeRecord> chains[4];
    for (int i = 0; i < 4; ++i) {
        if (ext[i] == ext[i + 1]) continue;
        if (!collectHullChain(ext[i + 1], ext[i], chains[i])) {
            emptyAll(false, true);
            return VelkSurfaceStatus::kBoundaryNotSimple;
        }
    }
    resetRangePoints();
    setRange(pointRecord(ext[0])->m_x, pointRecord(ext[1])->m_y, extent.minZ, pointRecord(ext[2])->m_x,
             pointRecord(ext[3])->m_y, extent.maxZ);
    std::uint32_t r[4];
    getRangePoints(&r[0], &r[1], &r[2], &r[3]);
    const std::uint32_t ring = addTriangle(4);
    if (ring == kNoIndex) {
        emptyAll(false, true);
        return VelkSurfaceStatus::kCannotAddRecord;
    }
    for (std::uint32_t k = 0; k < 4; ++k) {
        setPoints(ring + k, r[k], r[(k + 1) % 4], ext[k + 1]);
        setDeletedFlag(ring + k, true);
    }
    // Corner i lies at range point i, between extremes i and i + 1.
    for (std::uint32_t i = 0; i < 4; ++i) {
        const std::uint32_t before = ring + (i + 3) % 4, after = ring + i;
        if (ext[i] == ext[i + 1]) {
            setNeighborPair(before, 1, after, 2);
            continue;
        }
        std::deque<VelkTinEdgeRecord>& loop = chains[i];
        loop.emplace_front(after, 2, &tin());
        loop.emplace_front(before, 1, &tin());
        if (fillPolygonByEarClipping(loop, nullptr, nullptr, true, false) != 0) return VelkSurfaceStatus::kFailed;
    }
    return VelkSurfaceStatus::kOk;
}
