#include "VelkSurfacePoint.h"
#include "tin/VelkSurfaceTinImp.h"

// The TIN's contour-band and point enumerations behind VelkSurface::enumContourBands and
// VelkSurface::enumPoints.

namespace {

// Every type but the range points.
constexpr std::uint32_t kSurfacePointMask =
    VelkSurfacePoint::kAddedPoint | VelkSurfacePoint::kPointType4 | VelkSurfacePoint::kPointType8;

bool enumContourBandsTriangleCallback(std::uint32_t tri, void* user)
{
    auto& request = *static_cast<VelkSurfaceImpEnumContourBandsData*>(user);
    auto* tin = dynamic_cast<VelkSurfaceTinImp*>(request.imp);
    if (!tin || tin->getDeletedFlag(tri)) return true;
    std::uint32_t low = kNoIndex, mid = kNoIndex, high = kNoIndex;
    tin->getLowMidHighPoints(tri, &low, &mid, &high);
    return VelkSurfaceImp::enumContourBandsInTriangle(tin->getPoint3d(low), tin->getPoint3d(mid), tin->getPoint3d(high),
                                                      &request);
}

bool enumPointsCallback(std::uint32_t point, void* user)
{
    auto& request = *static_cast<VelkSurfaceImpEnumPointsData*>(user);
    auto* tin = dynamic_cast<VelkSurfaceTinImp*>(request.imp);
    if (!tin) return false;
    if (tin->getPointDeletedFlag(point)) return true;
    if (request.visibleOnly && !tin->pointIsVisible(point)) return true;
    KoGePoint3d p = tin->getPoint3d(point);
    return request.callback(&p, request.data);
}

} // namespace

bool VelkSurfaceTinImp::enumContourBands(VelkSurfaceImpEnumContourBandsData* request)
{
    if (!request || m_records->triangleCount() == 0) return true;
    return enumTriangles(enumContourBandsTriangleCallback, request, true);
}

bool VelkSurfaceTinImp::enumPoints(VelkSurfaceImpEnumPointsData* request)
{
    if (!request || !request->callback) return true;
    return enumPoints(enumPointsCallback, request, kSurfacePointMask, true);
}
