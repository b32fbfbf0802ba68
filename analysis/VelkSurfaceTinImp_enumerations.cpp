#include "VelkSurfacePoint.h"
#include "tin/VelkSurfaceTinImp.h"

// The TIN's contour-band and point enumerations behind VelkSurface::enumContourBands, the polygon
// form of VelkSurfaceTin and VelkSurface::enumPoints.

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

// The polygon form bands for the pair it chose, copied first into the pair the band builder calls.
bool enumContourBandsPolygonTriangleCallback(std::uint32_t tri, void* user)
{
    auto& request = *static_cast<VelkSurfaceImpEnumContourBandsData*>(user);
    const bool outside = request.outsideCallback != nullptr;
    request.callback = outside ? request.outsideCallback : request.insideCallback;
    request.data = outside ? request.outsideData : request.insideData;
    return enumContourBandsTriangleCallback(tri, user);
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

bool VelkSurfaceTinImp::enumContourBandsPolygon(const KoArray<KoGePoint3d>& polygon,
                                                VelkSurfaceImpEnumContourBandsData* request)
{
    if (!request || (!request->insideCallback && !request->outsideCallback)) return true;
    // Whole triangles are banded: a triangle the polygon crosses goes to the side of its first piece.
    if (request->outsideCallback)
        return enumTrianglesPolygon(polygon, nullptr, nullptr, enumContourBandsPolygonTriangleCallback, request, false);
    return enumTrianglesPolygon(polygon, enumContourBandsPolygonTriangleCallback, request, nullptr, nullptr, false);
}

bool VelkSurfaceTinImp::enumPoints(VelkSurfaceImpEnumPointsData* request)
{
    if (!request || !request->callback) return true;
    return enumPoints(enumPointsCallback, request, kSurfacePointMask, true);
}
