#include "tin/VelkSurfaceTinTriangleLoc.h"

#include "VelkSurfaceTolerances.h"
#include "tin/VelkSurfaceTinImp.h"

bool VelkSurfaceTinTriangleLoc::moveToTriangle(std::uint32_t newTriangle)
{
    if (newTriangle == m_triangle) return true;
    if (newTriangle == kNoIndex || m_triangle == kNoIndex || !m_imp) return false;
    if (m_edge < 3) {
        if (m_imp->getNeighborTriangleFromEdge(m_triangle, m_edge) != newTriangle) return false;
        m_edge = m_imp->findEdgeFacingNeighbor(newTriangle, m_triangle);
    } else if (m_vertex < 3) {
        const Position at = m_imp->findPointIndexFromPoint(newTriangle, getPointIndex());
        if (at >= 3) return false;
        m_vertex = at;
    } else {
        return false;
    }
    m_triangle = newTriangle;
    return true;
}

bool VelkSurfaceTinTriangleLoc::isSameLocation(const VelkSurfaceTinTriangleLoc& other) const
{
    const double m = VelkSurfaceTolerances::getPointLiesOnPoint();
    const double dx = m_x - other.m_x, dy = m_y - other.m_y;
    const bool close = -m <= dx && dx <= m && -m <= dy && dy <= m;
    VelkSurfaceTinTriangleLoc moved = *this;
    if (!moved.moveToTriangle(other.m_triangle)) return false;
    if (moved.m_vertex < 3) return moved.m_vertex == other.m_vertex;
    if (moved.m_edge >= 3 && other.m_vertex < 3) return false;
    return moved.m_edge == other.m_edge && close;
}

std::uint32_t VelkSurfaceTinTriangleLoc::getPointIndex() const
{
    if (m_vertex >= 3 || !m_imp || m_triangle == kNoIndex) return kNoIndex;
    return m_imp->triangleRecord(m_triangle)->m_points[m_vertex];
}
