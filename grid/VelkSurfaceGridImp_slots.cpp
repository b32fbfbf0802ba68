#include "foundation/VelkSurfaceTriangleLoc.h"
#include "grid/VelkSurfaceGridImp.h"

// Grid slots whose bodies belong to the grid's later layers (rays): until they land, each answers
// "nothing done" (kFailed, outputs untouched).

VelkSurfaceStatus::Status VelkSurfaceGridImp::findIntersectionWithSurface(const KoGePoint3d&, const KoGeVector3d&,
                                                                          KoGePoint3d&)
{
    return VelkSurfaceStatus::kFailed;
}

VelkSurfaceStatus::Status VelkSurfaceGridImp::findIntersectionsWithSurface(const KoGePoint3d&, const KoGeVector3d&,
                                                                           std::vector<KoGePoint3d>&, int)
{
    return VelkSurfaceStatus::kFailed;
}
