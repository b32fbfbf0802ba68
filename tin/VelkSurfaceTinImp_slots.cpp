#include "foundation/VelkSurfaceTriangleLoc.h"
#include "tin/VelkSurfaceTinImp.h"

// Surface slots whose TIN bodies belong to the analysis and boundary layers (the elevation and
// ray slots live with the analysis queries): until the others land, each answers "nothing done"
// (false, kFailed or an empty result, outputs untouched).

bool VelkSurfaceTinImp::enumSurfacePointsPolygon(KoArray<KoGePoint3d>&, VelkSurface::SurfacePointCallback, void*,
                                                 VelkSurface::SurfacePointCallback, void*)
{
    return false;
}

std::uint64_t VelkSurfaceTinImp::getTriangleIdCount()
{
    return m_records->triangleCount();
}

bool VelkSurfaceTinImp::enumTrianglesPolygon(const KoArray<KoGePoint3d>&, VelkSurface::TriangleCallback, void*, bool)
{
    return false;
}

VelkSurfaceStatus::Status VelkSurfaceTinImp::enumTrianglesInOrOnPolygon(const KoArray<KoGePoint3d>&,
                                                                        VelkSurface::TriangleInOrOnCallback, void*,
                                                                        bool)
{
    return VelkSurfaceStatus::kFailed;
}

VelkSurfaceStatus::Status VelkSurfaceTinImp::addBoundary(KoArray<KoGePoint3d>&, VelkSurface::VelkSurfaceBoundaryType,
                                                         bool)
{
    return VelkSurfaceStatus::kFailed;
}
