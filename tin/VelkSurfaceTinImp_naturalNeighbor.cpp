#include <cmath>
#include <vector>

#include "platform/geometry/KoGeTol.h"
#include "platform/math/VelkGeUtils.h"
#include "tin/VelkSurfaceTinImp.h"
#include "tin/VelkSurfaceTinLightWeightImp.h"

// Sibson's natural-neighbour elevation: the position's Bowyer-Watson cavity gives its natural
// neighbours, which are triangulated again on their own in the scratch TIN; each neighbour's weight
// is the area that the position's Voronoi cell takes from the neighbour's cell there. All geometry
// is taken relative to the position: coordinates near it subtract exactly, so the cells keep their
// precision far from the origin.

namespace {

// An edge of the cavity still to be judged: the triangle beyond it and that triangle's edge facing
// the cavity. An open edge has no triangle; point is then the boundary vertex it contributes.
struct CavityEdge {
    std::uint32_t triangle;
    std::uint32_t edge;
    std::uint32_t point;
};

// Circumcentres of cells count only for triangles of twice this area or more.
constexpr double kCellCircumcentreTolerance = 1e-8;

KoGePoint3d relativeTo(const VelkSurfaceTinPoint& p, double x, double y)
{
    return {p.m_x - x, p.m_y - y, p.m_z};
}

} // namespace

VelkSurfaceStatus::Status VelkSurfaceTinImp::findElevationAtXYByNaturalNeighbor(double x, double y, double& z)
{
    return findNaturalNeighborElevationAtXY(x, y, z, false);
}

VelkSurfaceStatus::Status VelkSurfaceTinImp::findNaturalNeighborElevationAtXY(double x, double y, double& z,
                                                                              bool triangleOnly)
{
    std::uint32_t tri = kNoIndex;
    Position vertex = VelkSurfaceTin::kNoTrianglePoint;
    Edge edge = VelkSurfaceTin::kNoTriangleEdge;
    const VelkSurfaceStatus::Status located = findTriangleAtXY(x, y, &tri, &vertex, &edge);
    if (located != VelkSurfaceStatus::kOk) return located;
    if (vertex < 3) {
        const std::uint32_t point = triangleRecord(tri)->m_points[vertex];
        if (!pointIsVisible(point)) return VelkSurfaceStatus::kOutsideSurface;
        z = pointRecord(point)->m_z;
        return VelkSurfaceStatus::kOk;
    }
    // Hidden ground counts only on an edge shared with a visible triangle.
    if (getDeletedFlag(tri)) {
        const std::uint32_t nb = edge < 3 ? getNeighborTriangleFromEdge(tri, edge) : kNoIndex;
        if (nb == kNoIndex || getDeletedFlag(nb)) return VelkSurfaceStatus::kOutsideSurface;
    }
    std::vector<std::uint32_t> ring;
    const VelkSurfaceStatus::Status collected = collectNaturalNeighbors(x, y, tri, vertex, edge, ring, triangleOnly);
    if (collected != VelkSurfaceStatus::kOk) return collected;
    if (ring.size() < 3) return VelkSurfaceStatus::kOutsideSurface;
    return computeNaturalNeighborElevation(ring, x, y, z);
}

VelkSurfaceStatus::Status VelkSurfaceTinImp::collectNaturalNeighbors(double x, double y, std::uint32_t tri,
                                                                     Position vertex, Edge edge,
                                                                     std::vector<std::uint32_t>& ring,
                                                                     bool triangleOnly)
{
    ring.clear();
    if (vertex < 3) {
        enumPointsAtPoint(
            triangleRecord(tri)->m_points[vertex],
            [](std::uint32_t point, void* user) {
                static_cast<std::vector<std::uint32_t>*>(user)->push_back(point);
                return true;
            },
            &ring, VelkSurfaceTin::kCounterClockwise);
        return VelkSurfaceStatus::kOk;
    }
    std::vector<CavityEdge> pending;
    const auto pushAcross = [&](std::uint32_t from, std::uint32_t e) {
        const VelkSurfaceTinTriangle& r = *triangleRecord(from);
        const std::uint32_t nb = r.m_neighbors[e];
        if (nb == kNoIndex)
            pending.push_back({kNoIndex, 3, r.m_points[e]});
        else
            pending.push_back({nb, findEdgeFacingNeighbor(nb, from), kNoIndex});
    };
    // Pushed so that the last-in-first-out judging records the boundary counter-clockwise.
    if (edge < 3) {
        pushAcross(tri, (edge + 2) % 3);
        pushAcross(tri, (edge + 1) % 3);
        // Both triangles of the edge hold the position.
        const std::uint32_t other = getNeighborTriangleFromEdge(tri, edge);
        if (other == kNoIndex) {
            pending.push_back({kNoIndex, 3, triangleRecord(tri)->m_points[edge]});
        } else {
            const std::uint32_t f = findEdgeFacingNeighbor(other, tri);
            pushAcross(other, (f + 2) % 3);
            pushAcross(other, (f + 1) % 3);
        }
    } else {
        pushAcross(tri, 0);
        pushAcross(tri, 2);
        pushAcross(tri, 1);
    }
    const std::uint64_t bound = 2ull * m_records->triangleCount() + 4;
    for (std::uint64_t steps = 0; !pending.empty(); ++steps) {
        if (steps > bound) return VelkSurfaceStatus::kFailed;
        const CavityEdge h = pending.back();
        pending.pop_back();
        if (h.triangle == kNoIndex) {
            ring.push_back(h.point);
            continue;
        }
        const VelkSurfaceTinTriangle n = *triangleRecord(h.triangle);
        const std::uint32_t p = n.m_points[h.edge], q = n.m_points[(h.edge + 1) % 3];
        const std::uint32_t r = n.m_points[(h.edge + 2) % 3];
        bool boundary = triangleOnly || (n.m_flags & (VelkSurfaceTinTriangle::kEdge0Locked << h.edge)) != 0 ||
                        isRangePoint(r) || getDeletedFlag(h.triangle);
        if (!boundary) {
            // The position conflicts with n when n's third vertex lies strictly inside the circle
            // through the position and the edge.
            KoGePoint3d centre;
            if (!VelkGeUtils::circumcenter(KoGePoint3d::kOrigin, relativeTo(*pointRecord(q), x, y),
                                           relativeTo(*pointRecord(p), x, y), centre, 0.0))
                return VelkSurfaceStatus::kFailed;
            const KoGePoint3d far = relativeTo(*pointRecord(r), x, y);
            const double dx = far.x - centre.x, dy = far.y - centre.y;
            boundary = dx * dx + dy * dy >= centre.x * centre.x + centre.y * centre.y;
        }
        if (boundary) {
            ring.push_back(q);
            continue;
        }
        pushAcross(h.triangle, (h.edge + 2) % 3);
        pushAcross(h.triangle, (h.edge + 1) % 3);
    }
    return VelkSurfaceStatus::kOk;
}

namespace {

// Sibson's weighted mean over the ring of the scratch TIN, whose origin is the position. For each
// neighbour B between A and N on the ring, B's stolen cell runs from the circumcentres of (q, A, B)
// and (q, B, N) through those of the scratch triangles around B from B-N round to A.
VelkSurfaceStatus::Status sibsonElevation(VelkSurfaceTinImp& scratch, const std::vector<std::uint32_t>& ring,
                                          double& z)
{
    const std::size_t n = ring.size();
    if (n < 3) return VelkSurfaceStatus::kFailed;
    const KoGePoint3d q = KoGePoint3d::kOrigin;
    const std::uint32_t bound = scratch.records().triangleCount();
    std::uint32_t a = ring[0], b = ring[1];
    KoGePoint3d before, after;
    bool hasBefore = VelkGeUtils::circumcenter(q, scratch.getPoint3d(a), scratch.getPoint3d(b), before,
                                               kCellCircumcentreTolerance);
    KoArray<KoGePoint3d> cell;
    double total = 0.0, weighted = 0.0;
    for (std::size_t k = 2; k < n + 2; ++k) {
        const std::uint32_t next = ring[k % n];
        const KoGePoint3d pb = scratch.getPoint3d(b);
        const bool hasAfter =
            VelkGeUtils::circumcenter(q, pb, scratch.getPoint3d(next), after, kCellCircumcentreTolerance);
        cell.setLength(0);
        if (hasBefore) cell.append(before);
        if (hasAfter) cell.append(after);
        std::uint32_t from = next;
        for (std::uint32_t guard = 0;; ++guard) {
            std::uint32_t tri = kNoIndex, third = kNoIndex;
            if (guard > bound || !scratch.findConnectingEdgeOppositePoint(b, from, &tri, &third))
                return VelkSurfaceStatus::kFailed;
            KoGePoint3d corners[3], centre;
            scratch.getPoints(tri, corners);
            if (VelkGeUtils::circumcenter(corners[0], corners[1], corners[2], centre, kCellCircumcentreTolerance))
                cell.append(centre);
            if (third == a) break;
            from = third;
        }
        if (cell.length() == 0) return VelkSurfaceStatus::kFailed;
        const double weight = VelkGeUtils::polygonArea(cell, true);
        total += weight;
        weighted += weight * pb.z;
        a = b;
        b = next;
        before = after;
        hasBefore = hasAfter;
    }
    // Weights that cancel out say nothing about the elevation.
    if (!(std::fabs(total) > KoGeContext::gTol.equalPoint())) return VelkSurfaceStatus::kFailed;
    z = weighted / total;
    return VelkSurfaceStatus::kOk;
}

} // namespace

VelkSurfaceStatus::Status VelkSurfaceTinImp::computeNaturalNeighborElevation(const std::vector<std::uint32_t>& ring,
                                                                             double x, double y, double& z)
{
    KoArray<KoGePoint3d> neighbours;
    neighbours.setCapacity(static_cast<std::int32_t>(ring.size()));
    for (const std::uint32_t point : ring) neighbours.append(relativeTo(*pointRecord(point), x, y));
    VelkSurfaceTinLightWeightImp& lightWeight = VelkSurfaceTinLightWeightImp::scratch();
    lightWeight.emptyAll(false, true);
    const VelkSurfaceStatus::Status built = lightWeight.triangulatePolygonFace(neighbours);
    if (built != VelkSurfaceStatus::kOk) return built;

    VelkSurfaceTinImp& scratch = lightWeight.tin();
    std::uint32_t tri = kNoIndex;
    Position vertex = VelkSurfaceTin::kNoTrianglePoint;
    Edge edge = VelkSurfaceTin::kNoTriangleEdge;
    const VelkSurfaceStatus::Status located = scratch.findTriangleAtXY(0.0, 0.0, &tri, &vertex, &edge);
    if (located != VelkSurfaceStatus::kOk) return located;
    if (vertex < 3) {
        // The position sits on a neighbour (within the vertex tolerance): its elevation holds.
        z = scratch.pointRecord(scratch.triangleRecord(tri)->m_points[vertex])->m_z;
        return VelkSurfaceStatus::kOk;
    }
    std::vector<std::uint32_t> cells;
    const VelkSurfaceStatus::Status collected = scratch.collectNaturalNeighbors(0.0, 0.0, tri, vertex, edge, cells, false);
    if (collected != VelkSurfaceStatus::kOk) return collected;
    return sibsonElevation(scratch, cells, z);
}
