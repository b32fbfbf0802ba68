#include "foundation/VelkSurfaceTriangleLoc.h"
#include "grid/VelkSurfaceGridImp.h"

// Grid slots whose bodies belong to the grid's later layers (triangle locations, rays, contours,
// whole-surface enumerations, write protection, boundaries, edits, the line walk and the polygon
// enumerations): until they land, each answers "nothing done" (false, kFailed or an empty result,
// outputs untouched).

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

std::unique_ptr<VelkSurfaceTriangleLoc> VelkSurfaceGridImp::getTriangleLocAtXY(double, double)
{
    return nullptr;
}

std::uint32_t VelkSurfaceGridImp::getTriangleIdCount()
{
    return 0;
}

bool VelkSurfaceGridImp::getElevationRange(bool, double&, double&)
{
    return false;
}

bool VelkSurfaceGridImp::collectContourSegments(VelkSurfaceImpEnumContoursData*)
{
    return false;
}

bool VelkSurfaceGridImp::collectContourSegmentsInLevelSpan(VelkSurfaceImpEnumContoursData*)
{
    return false;
}

std::uint64_t VelkSurfaceGridImp::getContourProgressTotal()
{
    return 0;
}

bool VelkSurfaceGridImp::enumContourBands(VelkSurfaceImpEnumContourBandsData*)
{
    return false;
}

bool VelkSurfaceGridImp::enumPoints(VelkSurfaceImpEnumPointsData*)
{
    return false;
}

bool VelkSurfaceGridImp::enumTriangles(VelkSurfaceImpEnumTrianglesData*)
{
    return false;
}

bool VelkSurfaceGridImp::enableWrite(bool)
{
    return false;
}

bool VelkSurfaceGridImp::enumContourBandsPolygon(const KoArray<KoGePoint3d>&, VelkSurface::ContourBandCallback, void*,
                                                 VelkSurface::ContourBandCallback, void*,
                                                 std::vector<std::pair<double, double>>&, bool)
{
    return false;
}

bool VelkSurfaceGridImp::enumTrianglesPolygon(const KoArray<KoGePoint3d>&, VelkSurface::TriangleCallback, void*, bool)
{
    return false;
}

bool VelkSurfaceGridImp::enumTrianglesInOrOnPolygon(const KoArray<KoGePoint3d>&, VelkSurface::TriangleInOrOnCallback,
                                                    void*, bool)
{
    return false;
}

bool VelkSurfaceGridImp::enumCellsPolygon(KoArray<KoGePoint3d>&, VelkSurfaceGrid::CellCallback, void*,
                                          VelkSurfaceGrid::CellCallback, void*)
{
    return false;
}

bool VelkSurfaceGridImp::enumEdgesPolygon(const KoArray<KoGePoint3d>&, VelkSurfaceGrid::EdgePolygonCallback, void*,
                                          VelkSurfaceGrid::EdgePolygonCallback, void*, bool)
{
    return false;
}
