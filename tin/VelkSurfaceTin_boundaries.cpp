/*
 * Passes polygon and contour band requests to m_imp and reports the outcome as a bool. The polygon
 * enumerations hand over their callbacks with separate data pointers, so inside and outside
 * results can go to different receivers. The contour calls pack callbacks, bands and options into
 * a request object that lives on the stack for one call.
 */
#include "VelkSurfaceTin.h"
#include "tin/VelkSurfaceTinImp.h"

// Enumerations by polygon and the contour bands, of the whole TIN and of a polygon. Polygons are host input taken as
// they are: the implementation prepares or clips them and refuses what it cannot use.

bool VelkSurfaceTin::enumPointsPolygon(const KoArray<KoGePoint3d>& polygon, IndexCallback inside, void* insideData,
                                       IndexCallback outside, void* outsideData, std::uint32_t typeMask)
{
    return m_imp->enumPointsPolygon(polygon, inside, insideData, outside, outsideData, typeMask);
}

bool VelkSurfaceTin::enumTrianglesPolygon(const KoArray<KoGePoint3d>& polygon, IndexCallback inside, void* insideData,
                                          IndexCallback outside, void* outsideData, bool centroidMode)
{
    return m_imp->enumTrianglesPolygon(polygon, inside, insideData, outside, outsideData, centroidMode);
}

bool VelkSurfaceTin::enumTrianglesPolygon(const KoArray<KoGePoint3d>& polygon, TriangleCallback callback, void* data,
                                          bool inside)
{
    return m_imp->enumTrianglesPolygon(polygon, callback, data, inside);
}

bool VelkSurfaceTin::enumTrianglesInOrOnPolygon(const KoArray<KoGePoint3d>& polygon, TriangleInOrOnCallback callback,
                                                void* data, bool inside)
{
    // The implementation answers with a status here. Anything but kOk becomes false, so the caller
    // cannot tell one kind of failure from another.
    return m_imp->enumTrianglesInOrOnPolygon(polygon, callback, data, inside) == VelkSurfaceStatus::kOk;
}

bool VelkSurfaceTin::enumTrianglesInOrOnPolygon(const KoArray<KoGePoint3d>& polygon, IndexCallback callback,
                                                void* data, bool includeOnPolygon)
{
    // With no callback there is nothing to report to, so the polygon is not even prepared and the
    // call counts as successful.
    if (!callback) return true;
    // The enumeration runs on this prepared copy and leaves the caller's array alone. The small
    // flag found while preparing has to travel with the copy. The preparation status is discarded,
    // so the result depends on the enumeration's status alone.
    KoArray<KoGePoint3d> prepared;
    bool small = false;
    (void)m_imp->preparePolygon(polygon, prepared, &small, true);
    return m_imp->enumTrianglesInOrOnPolygon(prepared, callback, data, includeOnPolygon, small, false) ==
           VelkSurfaceStatus::kOk;
}

bool VelkSurfaceTin::enumTrianglesOutsidePolygons(const KoArray<void*>& polygons, IndexCallback callback, void* data,
                                                  bool centroidMode)
{
    return m_imp->enumTrianglesOutsidePolygons(polygons, callback, data, centroidMode);
}

bool VelkSurfaceTin::enumEdgesPolygon(const KoArray<KoGePoint3d>& polygon, EdgePolygonCallback inside,
                                      void* insideData, EdgePolygonCallback outside, void* outsideData,
                                      bool reportPartial)
{
    return m_imp->enumEdgesPolygon(polygon, inside, insideData, outside, outsideData, reportPartial);
}

bool VelkSurfaceTin::enumContourBands(ContourBandCallback callback, void* data,
                                      std::vector<std::pair<double, double>>& bands, bool split)
{
    // A run over the whole TIN fills the single callback and its data, not the inside and outside
    // pairs. The bands are passed by address, so the implementation works on the caller's own
    // vector.
    VelkSurfaceImpEnumContourBandsData request;
    request.callback = callback;
    request.data = data;
    request.bands = &bands;
    request.split = split;
    request.imp = m_imp.get();
    return m_imp->enumContourBands(&request);
}

bool VelkSurfaceTin::enumContourBandsPolygon(const KoArray<KoGePoint3d>& polygon, ContourBandCallback inside,
                                             void* insideData, ContourBandCallback outside, void* outsideData,
                                             std::vector<std::pair<double, double>>& bands, bool split)
{
    VelkSurfaceImpEnumContourBandsData request;
    // A polygon run fills the two callback pairs instead of the single callback that
    // enumContourBands uses. Each pair keeps its own data pointer.
    request.insideCallback = inside;
    request.insideData = insideData;
    request.outsideCallback = outside;
    request.outsideData = outsideData;
    request.bands = &bands;
    request.split = split;
    // A plain pointer without ownership: m_imp stays owned by the handle, which outlives the
    // request.
    request.imp = m_imp.get();
    return m_imp->enumContourBandsPolygon(polygon, &request);
}
