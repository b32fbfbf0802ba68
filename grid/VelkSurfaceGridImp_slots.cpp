/*
 * Gives ten grid members, covering edits and polygon enumerations, bodies that return at once with
 * a constant. Their parameters are unnamed because no body reads them: no callback is invoked, no
 * user pointer is passed on and no container argument is filled, so callers keep whatever they had
 * put there. Nothing here touches the grid's members or its store, so the calls share no state and
 * may come in any order. Failure comes back in the type of each signature: surface edits use
 * VelkSurfaceStatus, the point edits by index use VelkSurfaceGridStatus, and the enumerations
 * return a plain false.
 */
#include "foundation/VelkSurfaceTriangleLoc.h"
#include "grid/VelkSurfaceGridImp.h"

// Grid slots whose bodies belong to the grid's later layers (edits and the polygon enumerations):
// until they land, each answers "nothing done" (false, kFailed or an empty result, outputs
// untouched).

VelkSurfaceStatus::Status VelkSurfaceGridImp::raiseLower(double)
{
    return VelkSurfaceStatus::kFailed;
}

VelkSurfaceStatus::Status VelkSurfaceGridImp::deleteLineAtXY(double, double)
{
    return VelkSurfaceStatus::kFailed;
}

VelkSurfaceStatus::Status VelkSurfaceGridImp::transformBy(const KoGeMatrix3d&)
{
    return VelkSurfaceStatus::kFailed;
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

VelkSurfaceGridStatus::Status VelkSurfaceGridImp::deletePoint(std::int32_t, std::int32_t)
{
    return VelkSurfaceGridStatus::kFailed;
}

VelkSurfaceGridStatus::Status VelkSurfaceGridImp::modifyPoint(std::int32_t, std::int32_t, double, bool)
{
    return VelkSurfaceGridStatus::kFailed;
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
