#include <cmath>
#include <limits>

#include "VelkSurfaceTolerances.h"
#include "tin/VelkSurfaceTinImp.h"
#include "tin/VelkSurfaceTinNccwResolver.h"

bool VelkSurfaceTinNonCcwResolverImpIsolated::resolve()
{
    for (const std::uint32_t tri : m_triangles)
        if (!resolveTriangle(tri)) return false;
    return true;
}

void VelkSurfaceTinNonCcwResolverImpIsolated::recordTriangle(std::uint32_t tri)
{
    const VelkSurfaceTinTriangle t = *m_tin->triangleRecord(tri);
    for (std::uint32_t k = 0; k < 3; ++k) {
        m_points[k] = t.m_points[k];
        m_positions[k] = m_tin->getPoint3d(t.m_points[k]);
        m_types[k] = m_tin->getPointType(t.m_points[k]);
        m_newPoints[k] = kNoIndex;
        // A lock set on either side counts.
        const std::uint32_t nb = t.m_neighbors[k];
        m_locked[k] = m_tin->getEdgeLockedFlag(tri, k) ||
                      (nb != kNoIndex && m_tin->getEdgeLockedFlag(nb, m_tin->findEdgeFacingNeighbor(nb, tri)));
    }
    // A square, not a circle, as everywhere points are matched.
    const double tol = VelkSurfaceTolerances::m_pointLiesOnPoint;
    for (std::uint32_t k = 0; k < 3; ++k) {
        const KoGePoint3d& a = m_positions[k];
        const KoGePoint3d& b = m_positions[(k + 1) % 3];
        m_coincide[k] = std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol;
    }
}

bool VelkSurfaceTinNonCcwResolverImpIsolated::resolveTriangle(std::uint32_t tri)
{
    recordTriangle(tri);
    RegionCut cut;
    if (!cutAndRefill({tri}, cut)) return false;
    std::vector<PointPair> owedLocks;
    if (!reinsertTrianglePoints(owedLocks)) return false;
    for (std::uint32_t k = 0; k < 3; ++k) cut.newIndex[m_points[k]] = m_newPoints[k];
    if (!reinsertInnerPoints(cut)) return false;
    // The triangle's own edges come back as its points did; every other lock inside the rim is
    // reconnected to the new points.
    const std::set<PointPair> ownEdges{pairOf(m_points[0], m_points[1]), pairOf(m_points[1], m_points[2]),
                                       pairOf(m_points[2], m_points[0])};
    return restoreLocks(cut, owedLocks, ownEdges);
}

bool VelkSurfaceTinNonCcwResolverImpIsolated::reinsertTrianglePoints(std::vector<PointPair>& owedLocks)
{
    if (m_coincide[0] && m_coincide[1] && m_coincide[2]) {
        // One point stands for all three: vertex 0's.
        const std::uint32_t index = reinsertPoint(m_positions[0], m_types[0]);
        for (std::uint32_t& slot : m_newPoints) slot = index;
        return index != kNoIndex;
    }
    if (m_coincide[0] || m_coincide[1] || m_coincide[2]) return reinsertCoincidingPair(owedLocks);
    return reinsertDistinctPoints(owedLocks);
}

bool VelkSurfaceTinNonCcwResolverImpIsolated::reinsertCoincidingPair(std::vector<PointPair>& owedLocks)
{
    // (a, b) are two vertices at the two distinct positions; the third joins the one it shares a
    // position with.
    std::uint32_t a = 2, b = 0;
    if (m_coincide[0] && m_coincide[1])
        a = 2, b = 0;
    else if (m_coincide[1] && m_coincide[2])
        a = 0, b = 1;
    else if (m_coincide[0])
        a = 1, b = 2;
    else if (m_coincide[2])
        a = 0, b = 1;
    const std::uint32_t na = reinsertPoint(m_positions[a], m_types[a]);
    const std::uint32_t nb = na == kNoIndex ? kNoIndex : reinsertPoint(m_positions[b], m_types[b]);
    const std::uint32_t c = (b + 1) % 3;
    const std::uint32_t nc = coincide(b, c) ? nb : coincide(c, a) ? na : kNoIndex;
    if (na == kNoIndex || nb == kNoIndex || nc == kNoIndex) return false;
    m_newPoints[a] = na;
    m_newPoints[b] = nb;
    m_newPoints[c] = nc;
    owedLocks.emplace_back(na, nb);
    return true;
}

bool VelkSurfaceTinNonCcwResolverImpIsolated::reinsertDistinctPoints(std::vector<PointPair>& owedLocks)
{
    const std::uint32_t i = moveNearlyCollinearVertex();
    for (std::uint32_t k = 0; k < 3; ++k) {
        m_newPoints[k] = reinsertPoint(m_positions[k], m_types[k]);
        if (m_newPoints[k] == kNoIndex) return false;
    }
    const std::uint32_t* n = m_newPoints;
    if (i == 3) {
        for (std::uint32_t e = 0; e < 3; ++e)
            if (m_locked[e]) owedLocks.emplace_back(n[e], n[(e + 1) % 3]);
        return true;
    }
    // The moved vertex splits its opposite edge j: a lock there goes to both halves.
    const std::uint32_t h = (i + 2) % 3, j = (i + 1) % 3;
    if (m_locked[h] || m_locked[j]) owedLocks.emplace_back(n[i], n[h]);
    if (m_locked[i] || m_locked[j]) owedLocks.emplace_back(n[i], n[j]);
    return true;
}

std::uint32_t VelkSurfaceTinNonCcwResolverImpIsolated::moveNearlyCollinearVertex()
{
    KoGePoint3d* p = m_positions;
    double ux[3], uy[3];
    for (std::uint32_t e = 0; e < 3; ++e) {
        const double dx = p[(e + 1) % 3].x - p[e].x, dy = p[(e + 1) % 3].y - p[e].y;
        const double length = std::hypot(dx, dy);
        if (length == 0.0) return 3;
        ux[e] = dx / length;
        uy[e] = dy / length;
    }
    std::uint32_t best = 3;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (std::uint32_t i = 0; i < 3; ++i) {
        // Vertex i against its opposite edge j, which runs from vertex j to vertex i + 2.
        const std::uint32_t j = (i + 1) % 3;
        const double distance = std::fabs(ux[j] * (p[i].y - p[j].y) - uy[j] * (p[i].x - p[j].x));
        if (distance < bestDistance) best = i, bestDistance = distance;
    }
    if (best == 3 || !(bestDistance < VelkSurfaceTolerances::m_pointLiesOnTriangleEdge)) return 3;
    // The foot point in plan, its elevation on the edge's line in space.
    const std::uint32_t i = best, j = (i + 1) % 3, h = (i + 2) % 3;
    const KoGePoint3d q = p[j];
    const double planLength = std::hypot(p[h].x - q.x, p[h].y - q.y);
    const double along = (p[i].x - q.x) * ux[j] + (p[i].y - q.y) * uy[j];
    const double f = along / planLength;
    p[i] = KoGePoint3d(q.x + f * (p[h].x - q.x), q.y + f * (p[h].y - q.y), q.z + f * (p[h].z - q.z));
    return i;
}
