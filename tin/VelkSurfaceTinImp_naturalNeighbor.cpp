#include <cmath>
#include <utility>
#include <vector>

#include "foundation/VelkSurfaceModule.h"
#include "platform/geometry/KoGeTol.h"
#include "platform/math/VelkGeUtils.h"
#include "tin/VelkSurfaceTinImp.h"
#include "tin/VelkSurfaceTinLightWeightImp.h"

// Sibson's natural-neighbour elevation: the position's Bowyer-Watson cavity gives its natural
// neighbours, and each neighbour's weight is the area that the position's Voronoi cell takes from the
// neighbour's cell. Where a forced boundary (a locked edge, hidden ground, a range point, an open edge
// or the triangle-only flag) cuts the cavity short, the neighbours are triangulated again on their own
// in the scratch TIN and the cells are taken there. Otherwise the scratch TIN would hold exactly the
// cavity's triangles (every one of them keeps its empty circle among the neighbours alone, and they
// fill the star of the position), so the cells are taken from the cavity as it stands.
//
// All geometry is taken relative to the position: coordinates near it subtract exactly, so the
// cells keep their precision far from the origin.

namespace {

// An edge of the cavity still to be judged: the triangle beyond it (its edge facing the cavity found
// when judged), and the cavity triangle on this side. An open edge has no triangle beyond; point is
// then the boundary vertex it contributes.
struct CavityEdge {
    std::uint32_t triangle;
    std::uint32_t edge;
    std::uint32_t point;
    std::uint32_t inside;
};

// The boundary vertices of a cavity, counter-clockwise around the position; for each, the cavity
// triangle that holds the half-edge from it to the next; and whether a forced boundary cut it.
struct NaturalNeighborCavity {
    std::vector<std::uint32_t> ring;
    std::vector<std::uint32_t> inside;
    bool cut = false;
};

// A circumcentre, where the three points span enough area to have one.
struct Centre {
    KoGePoint3d at;
    bool exists;
};

// The buffers of one elevation, kept per thread so that repeated queries allocate nothing: one set for
// the surface's cavity, one for the scratch TIN's.
struct NaturalNeighborWork {
    NaturalNeighborCavity cavity;
    std::vector<CavityEdge> pending;
    std::vector<Centre> boundary;
    std::vector<std::pair<std::uint32_t, Centre>> old;
    KoArray<KoGePoint3d> cell;
    KoArray<KoGePoint3d> neighbours;
};
thread_local NaturalNeighborWork t_surfaceWork, t_scratchWork;

// Circumcentres of cells count only for triangles of twice this area or more.
constexpr double kCellCircumcentreTolerance = 1e-8;

KoGePoint3d relativeTo(const VelkSurfaceTinPoint& p, double x, double y)
{
    return {p.m_x - x, p.m_y - y, p.m_z};
}

// Whether the position (x, y) conflicts with triangle n, entered across its edge: n's third vertex
// lies strictly inside the circle through the position and the edge. kFailed when the position lies
// on the edge's line.
VelkSurfaceStatus::Status conflicts(VelkSurfaceTinImp& tin, double x, double y, const VelkSurfaceTinTriangle& n,
                                    std::uint32_t edge, bool& inside)
{
    const std::uint32_t p = n.m_points[edge], q = n.m_points[(edge + 1) % 3], r = n.m_points[(edge + 2) % 3];
    KoGePoint3d centre;
    if (!VelkGeUtils::circumcenter(KoGePoint3d::kOrigin, relativeTo(*tin.pointRecord(q), x, y),
                                   relativeTo(*tin.pointRecord(p), x, y), centre, 0.0))
        return VelkSurfaceStatus::kFailed;
    const KoGePoint3d far = relativeTo(*tin.pointRecord(r), x, y);
    const double dx = far.x - centre.x, dy = far.y - centre.y;
    inside = dx * dx + dy * dy < centre.x * centre.x + centre.y * centre.y;
    return VelkSurfaceStatus::kOk;
}

// The cavity of (x, y), inside triangle tri or on its edge (edge < 3): kFailed when a conflict cannot
// be judged or the search runs away.
VelkSurfaceStatus::Status collectCavity(VelkSurfaceTinImp& tin, double x, double y, std::uint32_t tri,
                                        std::uint32_t edge, bool triangleOnly, NaturalNeighborWork& work)
{
    NaturalNeighborCavity& cavity = work.cavity;
    cavity.ring.clear();
    cavity.inside.clear();
    cavity.cut = triangleOnly;
    std::vector<CavityEdge>& pending = work.pending;
    pending.clear();
    // The triangle beyond is fetched when pushed and read when judged, so that the fetches of the
    // edges pushed together overlap; its edge facing the cavity is found then.
    const auto pushAcross = [&](std::uint32_t from, std::uint32_t e) {
        const VelkSurfaceTinTriangle& r = *tin.triangleRecord(from);
        const std::uint32_t nb = r.m_neighbors[e];
        if (nb == kNoIndex) {
            pending.push_back({kNoIndex, 3, r.m_points[e], from});
            return;
        }
        __builtin_prefetch(tin.triangleRecord(nb));
        pending.push_back({nb, 3, kNoIndex, from});
    };
    // Pushed so that the last-in-first-out judging records the boundary counter-clockwise. On an
    // edge, both of its triangles hold the position.
    const std::uint32_t other = edge < 3 ? tin.getNeighborTriangleFromEdge(tri, edge) : kNoIndex;
    if (edge >= 3) {
        for (const std::uint32_t e : {0u, 2u, 1u}) pushAcross(tri, e);
    } else if (other == kNoIndex) {
        for (const std::uint32_t e : {(edge + 2) % 3, (edge + 1) % 3, edge}) pushAcross(tri, e);
    } else {
        const std::uint32_t f = tin.findEdgeFacingNeighbor(other, tri);
        pushAcross(tri, (edge + 2) % 3);
        pushAcross(tri, (edge + 1) % 3);
        pushAcross(other, (f + 2) % 3);
        pushAcross(other, (f + 1) % 3);
    }
    const std::uint64_t bound = 2ull * tin.records().triangleCount() + 4;
    for (std::uint64_t steps = 0; !pending.empty(); ++steps) {
        if (steps > bound) return VelkSurfaceStatus::kFailed;
        CavityEdge h = pending.back();
        pending.pop_back();
        bool inside = false;
        if (h.triangle == kNoIndex) {
            cavity.cut = true;
        } else {
            const VelkSurfaceTinTriangle n = *tin.triangleRecord(h.triangle);
            h.edge = n.findEdgeFacingNeighbor(h.inside);
            if (h.edge >= 3) return VelkSurfaceStatus::kFailed;
            // Locked edges, range points and hidden ground end the cavity whatever the circles say.
            const bool forced = triangleOnly || (n.m_flags & (VelkSurfaceTinTriangle::kEdge0Locked << h.edge)) != 0 ||
                                tin.isRangePoint(n.m_points[(h.edge + 2) % 3]) || tin.getDeletedFlag(h.triangle);
            cavity.cut = cavity.cut || forced;
            if (!forced && conflicts(tin, x, y, n, h.edge, inside) != VelkSurfaceStatus::kOk)
                return VelkSurfaceStatus::kFailed;
            if (inside) {
                pushAcross(h.triangle, (h.edge + 2) % 3);
                pushAcross(h.triangle, (h.edge + 1) % 3);
                continue;
            }
        }
        // A boundary edge contributes the vertex it starts from, seen from the cavity.
        cavity.ring.push_back(h.triangle == kNoIndex ? h.point
                                                     : tin.triangleRecord(h.triangle)->m_points[(h.edge + 1) % 3]);
        cavity.inside.push_back(h.inside);
    }
    return VelkSurfaceStatus::kOk;
}

// Sibson's weighted mean over the cavity's ring, with coordinates taken relative to (x, y). Neighbour
// B, between A and N on the ring, loses the cell running from the circumcentres of (q, A, B) and
// (q, B, N) through those of the cavity triangles around B, from the one holding B-N round to the
// one whose third vertex is A. kFailed, z untouched, when a cell has no vertex or the weights cancel.
VelkSurfaceStatus::Status sibsonElevation(VelkSurfaceTinImp& tin, NaturalNeighborWork& work, double x, double y,
                                          double& z)
{
    const NaturalNeighborCavity& cavity = work.cavity;
    const std::size_t n = cavity.ring.size();
    if (n < 3) return VelkSurfaceStatus::kFailed;
    const auto at = [&](std::uint32_t point) { return relativeTo(*tin.pointRecord(point), x, y); };
    const KoGePoint3d q = KoGePoint3d::kOrigin;
    // The new Voronoi vertices: circumcentres of the position with each boundary edge.
    std::vector<Centre>& boundary = work.boundary;
    boundary.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        boundary[i].exists = VelkGeUtils::circumcenter(q, at(cavity.ring[i]), at(cavity.ring[(i + 1) % n]),
                                                       boundary[i].at, kCellCircumcentreTolerance);
    // The old ones, each cavity triangle's, computed once.
    std::vector<std::pair<std::uint32_t, Centre>>& old = work.old;
    old.clear();
    const auto centreOf = [&](std::uint32_t tri) -> const Centre& {
        for (const auto& [t, c] : old)
            if (t == tri) return c;
        const VelkSurfaceTinTriangle r = *tin.triangleRecord(tri);
        Centre c{};
        c.exists = VelkGeUtils::circumcenter(at(r.m_points[0]), at(r.m_points[1]), at(r.m_points[2]), c.at,
                                             kCellCircumcentreTolerance);
        old.emplace_back(tri, c);
        return old.back().second;
    };
    const std::uint32_t bound = tin.records().triangleCount();
    KoArray<KoGePoint3d>& cell = work.cell;
    double total = 0.0, weighted = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t a = cavity.ring[(i + n - 1) % n], b = cavity.ring[i];
        cell.setLength(0);
        if (boundary[(i + n - 1) % n].exists) cell.append(boundary[(i + n - 1) % n].at);
        if (boundary[i].exists) cell.append(boundary[i].at);
        std::uint32_t tri = cavity.inside[i];
        for (std::uint32_t guard = 0;; ++guard) {
            const VelkSurfaceTinTriangle r = *tin.triangleRecord(tri);
            const std::uint32_t k = r.findPointIndexFromPoint(b);
            if (guard > bound || k >= 3) return VelkSurfaceStatus::kFailed;
            const Centre& c = centreOf(tri);
            if (c.exists) cell.append(c.at);
            if (r.m_points[(k + 2) % 3] == a) break;
            // Counter-clockwise round b: across the edge that ends at it.
            tri = r.m_neighbors[(k + 2) % 3];
            if (tri == kNoIndex) return VelkSurfaceStatus::kFailed;
        }
        if (cell.length() == 0) return VelkSurfaceStatus::kFailed;
        const double weight = VelkGeUtils::polygonArea(cell, true);
        total += weight;
        weighted += weight * tin.pointRecord(b)->m_z;
    }
    // Weights that cancel out say nothing about the elevation.
    if (!(std::fabs(total) > KoGeContext::gTol.equalPoint())) return VelkSurfaceStatus::kFailed;
    z = weighted / total;
    return VelkSurfaceStatus::kOk;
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
    NaturalNeighborWork& work = t_surfaceWork;
    const VelkSurfaceStatus::Status collected = collectCavity(*this, x, y, tri, edge, triangleOnly, work);
    if (collected != VelkSurfaceStatus::kOk) return collected;
    if (work.cavity.ring.size() < 3) return VelkSurfaceStatus::kOutsideSurface;
    if (!work.cavity.cut) return sibsonElevation(*this, work, x, y, z);
    return computeNaturalNeighborElevation(work.cavity.ring, x, y, z);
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
    NaturalNeighborWork work;
    const VelkSurfaceStatus::Status collected = collectCavity(*this, x, y, tri, edge, triangleOnly, work);
    ring.swap(work.cavity.ring);
    return collected;
}

VelkSurfaceStatus::Status VelkSurfaceTinImp::computeNaturalNeighborElevation(const std::vector<std::uint32_t>& ring,
                                                                             double x, double y, double& z)
{
    NaturalNeighborWork& work = t_scratchWork;
    KoArray<KoGePoint3d>& neighbours = work.neighbours;
    neighbours.setLength(0);
    for (const std::uint32_t point : ring) neighbours.append(relativeTo(*pointRecord(point), x, y));
    VelkSurfaceTinLightWeightImp& lightWeight = VelkSurfaceModule::instance().scratchTin();
    lightWeight.emptyAll(false, true);
    const VelkSurfaceStatus::Status built = lightWeight.triangulatePolygonFace(neighbours);
    if (built != VelkSurfaceStatus::kOk) return built;

    // The scratch TIN's coordinates are relative to the position already.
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
    const VelkSurfaceStatus::Status collected = collectCavity(scratch, 0.0, 0.0, tri, edge, false, work);
    if (collected != VelkSurfaceStatus::kOk) return collected;
    return sibsonElevation(scratch, work, 0.0, 0.0, z);
}
