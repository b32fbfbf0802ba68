// The whole-surface enumerations a TIN also offers (contour bands, points, triangles), handing the
// caller the same values a TIN hands it, and the write switch of the point records. Every
// enumeration only reads the records, so it works while they are read-only.
#include "VelkSurfaceUtils.h"
#include "grid/VelkSurfaceGridImp.h"

bool VelkSurfaceGridImp::enableWrite(bool on)
{
    return m_store->setWriteEnabled(on);
}

bool VelkSurfaceGridImp::enumContourBands(VelkSurfaceImpEnumContourBandsData* request)
{
    if (!request) return true;
    return enumVisibleCellTriangles(
        [](KoArray<KoGePoint3d>& corners, void* user) {
            KoGePoint3d low, mid, high;
            VelkSurfaceUtils::getLowMidHighPoints(corners, low, mid, high);
            return enumContourBandsInTriangle(low, mid, high, static_cast<VelkSurfaceImpEnumContourBandsData*>(user));
        },
        request);
}

bool VelkSurfaceGridImp::enumPoints(VelkSurfaceImpEnumPointsData* request)
{
    if (!request || !request->callback) return true;
    return enumGridPoints(
        [](VelkSurfaceGridPoint& point, void* user) {
            const auto& r = *static_cast<VelkSurfaceImpEnumPointsData*>(user);
            auto* grid = dynamic_cast<VelkSurfaceGridImp*>(r.imp);
            if (!grid) return false;
            if (r.visibleOnly && !grid->pointIsVisible(&point)) return true;
            KoGePoint3d position(point);
            return r.callback(&position, r.data);
        },
        request, false);
}

bool VelkSurfaceGridImp::enumTriangles(VelkSurfaceImpEnumTrianglesData* request)
{
    if (!request) return true;
    request->imp = this;
    return enumVisibleCellTriangles(request->callback, request->data);
}
