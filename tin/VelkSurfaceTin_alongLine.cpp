/*
 * Answers questions about lines over the TIN: the points a segment or polyline meets, and whether
 * two known positions see each other through a triangle that is not deleted. The walks themselves
 * are done by m_imp. Added here are the filter on the collected records and, for visibility, the
 * choice between a common edge and a shared triangle.
 */
#include <vector>

#include "VelkSurfaceTin.h"
#include "tin/VelkSurfaceTinImp.h"
#include "tin/VelkSurfaceTinTriangleLoc.h"

VelkSurfaceStatus::Status VelkSurfaceTin::findPointsAlongLine(const KoGeLineSeg3d& line, KoArray<KoGePoint3d>& points)
{
    std::vector<VelkSurfaceTinTriangleLoc> records;
    const auto st = m_imp->findPointsAlongLine(line, &records, nullptr, kNoIndex, kNoIndex, nullptr, true, false);
    // The walk also records positions on hidden triangles, so each one is checked before it is
    // appended. The array is not cleared first, and whatever was recorded is appended even when
    // the status returned is a failure.
    for (const VelkSurfaceTinTriangleLoc& r : records)
        if (m_imp->findVisibleTriangleAtLocation(r.m_triangle, r.m_vertex, r.m_edge, nullptr, nullptr, nullptr))
            points.append(KoGePoint3d(r.m_x, r.m_y, r.m_z));
    return st;
}

bool VelkSurfaceTin::enumPointsAlongLine(const KoGeLineSeg3d& segment, PointAlongLineLocationCallback callback,
                                         void* data)
{
    return m_imp->enumPointsAlongLine(segment, callback, data, kNoIndex, kNoIndex, nullptr);
}

bool VelkSurfaceTin::enumPointsAlongPolyline(std::vector<KoGePoint3d>* points, PointAlongLineLocationCallback callback,
                                             void* data)
{
    return m_imp->enumPointsAlongPolyline(points, callback, data);
}

bool VelkSurfaceTin::segmentIsVisible(std::uint32_t tri1, VelkSurfaceTinTrianglePoint p1, VelkSurfaceTinTriangleEdge e1,
                                      std::uint32_t tri2, VelkSurfaceTinTrianglePoint p2, VelkSurfaceTinTriangleEdge e2,
                                      bool& onCommonEdge)
{
    // Set before the checks, so the caller reads a defined value even when the indices are
    // refused.
    onCommonEdge = false;
    if (!isTriangleIndex(tri1) || !isTriangleIndex(tri2) || p1 > kNoTrianglePoint || p2 > kNoTrianglePoint ||
        e1 > kNoTriangleEdge || e2 > kNoTriangleEdge)
        return false;
    // A location is at a vertex or on an edge, never both: the vertex wins.
    if (p1 < kNoTrianglePoint) e1 = kNoTriangleEdge;
    if (p2 < kNoTrianglePoint) e2 = kNoTriangleEdge;
    std::uint32_t tri = kNoIndex;
    VelkSurfaceTinTriangleEdge edge = kNoTriangleEdge;
    onCommonEdge = m_imp->findEdgeJoiningLocations(tri1, p1, e1, tri2, p2, e2, &tri, &edge);
    if (onCommonEdge) {
        // An edge belongs to up to two triangles and is visible when either is not deleted. With
        // tri deleted and no neighbour across the edge, nothing visible is left.
        if (!m_imp->getDeletedFlag(tri)) return true;
        const std::uint32_t nb = m_imp->getNeighborTriangleFromEdge(tri, edge);
        return nb != kNoIndex && !m_imp->getDeletedFlag(nb);
    }
    // The locations are described by triangle, vertex and edge codes, so the coordinates stay
    // zero. A position inside a triangle cannot be moved to another one, which leaves vertices and
    // edges to connect the two.
    VelkSurfaceTinTriangleLoc first(0.0, 0.0, 0.0, tri1, e1, p1, m_imp.get());
    VelkSurfaceTinTriangleLoc second(0.0, 0.0, 0.0, tri2, e2, p2, m_imp.get());
    if (first.moveToTriangle(tri2)) return !m_imp->getDeletedFlag(tri2);
    if (second.moveToTriangle(tri1)) return !m_imp->getDeletedFlag(tri1);
    return false;
}
