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
    struct Context {
        VelkSurfaceImpEnumContourBandsData* request;
        KoArray<KoGePoint3d> corners;
    } context{request, KoArray<KoGePoint3d>()};
    return walkCellTriangles(
        true,
        [](const VelkSurfaceGridCellTriangles& triangles, void* user) {
            auto& c = *static_cast<Context*>(user);
            if (triangles.count <= 0) return false; // a visible cell without triangles
            for (int t = 0; t < triangles.count; ++t) {
                c.corners.setLength(3);
                c.corners[0] = triangles.a(t);
                c.corners[1] = triangles.b(t);
                c.corners[2] = triangles.c(t);
                KoGePoint3d low, mid, high;
                VelkSurfaceUtils::getLowMidHighPoints(c.corners, low, mid, high);
                if (!enumContourBandsInTriangle(low, mid, high, c.request)) return false;
            }
            return true;
        },
        &context);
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
