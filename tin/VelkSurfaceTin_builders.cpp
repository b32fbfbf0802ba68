/*
 * Fills the TIN from ready-made faces, indexed triangles, points with edges, or a grid by handing
 * the caller's reader or arrays to m_imp and returning its status unchanged, so refusal of bad
 * input is decided there and not in these methods.
 */
#include "VelkSurfaceTin.h"
#include "tin/VelkSurfaceTinImp.h"

VelkSurfaceStatus::Status VelkSurfaceTin::addFaceList(VelkFaceReader* reader, bool retriangulate, bool lockFaceEdges)
{
    return m_imp->addFaceList(reader, retriangulate, lockFaceEdges);
}

VelkSurfaceStatus::Status VelkSurfaceTin::addPointsAndFaces(VelkPointAndFaceReader* reader)
{
    return m_imp->addPointsAndFaces(reader);
}

VelkSurfaceStatus::Status VelkSurfaceTin::createFromPointsAndTriangles(VelkIndexedPointAndTriangleReader* reader)
{
    return m_imp->createFromPointsAndTriangles(reader);
}

VelkSurfaceStatus::Status VelkSurfaceTin::addPointsAndEdges(KoArray<KoGePoint3d>& points,
                                                            std::vector<VelkEdgeCollectionItem>& edges)
{
    return m_imp->addPointsAndEdges(points, edges);
}

VelkSurfaceStatus::Status VelkSurfaceTin::createFromGrid(VelkGridReader* reader)
{
    return m_imp->createFromGrid(reader);
}
