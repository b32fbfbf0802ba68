#include "tin/VelkSurfaceTinImp.h"

// Which points a simplifier may remove, and the snapping of positions to vertices, come with the
// sampling layer of the queries; until it lands no point is simplifiable and nothing is snapped.

std::uint32_t VelkSurfaceTinImp::getNumberOfSimplifiablePoints()
{
    return 0;
}

bool VelkSurfaceTinImp::enumSimplifiablePoints(PointCallback, void*)
{
    return false;
}

bool VelkSurfaceTinImp::enumSimplifiablePointsPolygon(const KoArray<KoGePoint3d>&, PointCallback, void*, PointCallback,
                                                      void*)
{
    return false;
}

void VelkSurfaceTinImp::findSurfacePointsFromProximityPoints(const KoArray<KoGePoint3d>&, KoArray<KoGePoint3d>& points,
                                                             KoArray<int>& codes)
{
    points.removeAll();
    codes.removeAll();
}
