/*
 * Checks the indices of an edit and lets m_imp carry it out. Deleting by coordinates first finds
 * the point and then takes the same path as deleting by index. The flat-face reducers need no
 * checks and report their count through a reference argument.
 */
#include "VelkSurfaceTin.h"
#include "tin/VelkSurfaceTinImp.h"

// The handle's point and edge edits and flat-face reducers.

VelkSurfaceStatus::Status VelkSurfaceTin::deletePoint(std::uint32_t point)
{
    if (!isPointIndex(point)) return VelkSurfaceStatus::kFailed;
    // Removing a point changes the triangles around it, so the maximum side length is applied
    // again afterwards. The status of that second step is the result, so a failure can come back
    // although the point is already deleted.
    const VelkSurfaceStatus::Status deleted = m_imp->deletePoint(point, nullptr, false);
    if (deleted != VelkSurfaceStatus::kOk) return deleted;
    return m_imp->processTrianglesForMaximumSideLength();
}

VelkSurfaceStatus::Status VelkSurfaceTin::deletePointAtXY(double x, double y)
{
    std::uint32_t point = kNoIndex;
    // The search tolerance is fixed at 1.0 here. When nothing is found the search status is
    // returned and the TIN is not changed.
    const VelkSurfaceStatus::Status found = m_imp->findPointAtXY(x, y, &point, 1.0);
    if (found != VelkSurfaceStatus::kOk) return found;
    return deletePoint(point);
}

VelkSurfaceStatus::Status VelkSurfaceTin::movePoint(std::uint32_t point, const KoGePoint3d& to)
{
    return isPointIndex(point) ? m_imp->movePoint(point, to) : VelkSurfaceStatus::kInvalidPoint;
}

VelkSurfaceStatus::Status VelkSurfaceTin::swapTriangleEdge(std::uint32_t tri, VelkSurfaceTinTriangleEdge edge)
{
    // The order matters: isInNetwork reads the triangle's record, so the index has to be checked
    // first.
    if (!isTriangleIndex(tri) || !m_imp->isInNetwork(tri) || edge >= 3) return VelkSurfaceStatus::kTriangleNotVisible;
    return m_imp->swapTriangleEdge(tri, edge);
}

VelkSurfaceStatus::Status VelkSurfaceTin::deleteLine(std::uint32_t tri, VelkSurfaceTinTriangleEdge edge)
{
    if (!isTriangleIndex(tri) || !m_imp->isInNetwork(tri) || edge > 3) return VelkSurfaceStatus::kFailed;
    return m_imp->deleteLine(tri, edge);
}

VelkSurfaceStatus::Status VelkSurfaceTin::connectNeighboringSameElevationLockedEdges(std::int32_t& connected)
{
    return m_imp->connectNeighboringSameElevationLockedEdges(connected);
}

VelkSurfaceStatus::Status VelkSurfaceTin::minimizeFlatFaces(std::int32_t& swapped)
{
    return m_imp->minimizeFlatFaces(swapped);
}

VelkSurfaceStatus::Status VelkSurfaceTin::minimizeFlatFacesBySmoothing(std::int32_t& inserted)
{
    return m_imp->minimizeFlatFacesBySmoothing(inserted);
}

VelkSurfaceStatus::Status VelkSurfaceTin::minimizeFlatEdgesBySmoothing(std::int32_t& inserted)
{
    return m_imp->minimizeFlatEdgesBySmoothing(inserted);
}
