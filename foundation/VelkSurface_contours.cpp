/*
 * Passes the contour and grid-line calls of a surface handle on to the code that does the work.
 * Enumeration over the whole surface or one polygon builds a VelkSurfaceContoursParams and runs it
 * through a serial manager made for that call. The calls with several polygons, and those that
 * save into a caller's manager, pack their settings with contourValues and go to the
 * implementation that imp() returns. Bands and grid lines go there too, bands by way of a request
 * structure.
 */
#include <utility>
#include <vector>

#include "VelkSurface.h"
#include "VelkSurfaceRegionData.h"
#include "analysis/VelkSurfaceContoursManagerImp.h"
#include "analysis/VelkSurfaceContoursParams.h"
#include "foundation/VelkSurfaceImp.h"

namespace {

// The braces fill the result by position, so the order here has to follow
// VelkSurfaceContourValues; base and interval are both doubles, and swapping them would still
// compile. The elevations are passed as a pointer and not copied here, so the caller's array has
// to last through the call.
VelkSurfaceContourValues contourValues(double base, double interval, std::uint32_t minorsPerMajor,
                                       VelkSurface::VelkSurfaceContourOptions options, double minimumArea,
                                       double maximumSlope, std::uint32_t count, double* elevations)
{
    return {base, interval, minorsPerMajor, options, minimumArea, maximumSlope, count, elevations};
}

} // namespace

// Without a callback nobody would receive the contours, so nothing is generated and the result is
// true.
bool VelkSurface::enumContours(ContourCallback callback, void* data, double base, double interval,
                               std::uint32_t minorsPerMajor, VelkSurfaceContourOptions options, double minimumArea,
                               double maximumSlope, std::uint32_t count, double* elevations)
{
    VelkSurfaceImp* surface = imp();
    if (!callback) return true;
    VelkSurfaceContoursManagerImpSerial manager;
    // The two empty lists stand where polygons could be given; enumContoursPolygon puts its
    // polygon in the first. The null pair at the end takes the place of the outside callback and
    // its data.
    return manager.generateContours(VelkSurfaceContoursParams(surface, base, interval, minorsPerMajor, options,
                                                              minimumArea, maximumSlope, count, elevations, {},
                                                              callback, data, {}, nullptr, nullptr));
}

// Either callback may be null. Only when both are is the work skipped, with true as the result;
// with one given, the contours are still generated and the other is passed on as null.
bool VelkSurface::enumContoursPolygon(const KoArray<KoGePoint3d>& polygon, ContourCallback inside, void* insideData,
                                      ContourCallback outside, void* outsideData, double base, double interval,
                                      std::uint32_t minorsPerMajor, VelkSurfaceContourOptions options,
                                      double minimumArea, double maximumSlope, std::uint32_t count,
                                      double* elevations)
{
    VelkSurfaceImp* surface = imp();
    if (!inside && !outside) return true;
    // The polygon is listed once, ahead of the inside callback. The list ahead of the outside
    // callback stays empty, because both sides are cut by the same polygon.
    VelkSurfaceContoursParams request(surface, base, interval, minorsPerMajor, options, minimumArea, maximumSlope,
                                      count, elevations, {polygon}, inside, insideData, {}, outside, outsideData);
    // One clipper over the polygon feeds both callbacks.
    request.clipPerPolygon = false;
    // The manager ends with this call, so the callbacks are the place to take the results.
    VelkSurfaceContoursManagerImpSerial manager;
    return manager.generateContours(request);
}

// Null callbacks are not filtered out here, unlike in the two functions above; they reach the
// implementation as they are.
bool VelkSurface::enumContoursPolygons(KoArray<KoArray<KoGePoint3d>*>& insidePolygons, ContourCallback inside,
                                       void* insideData, KoArray<KoArray<KoGePoint3d>*>& outsidePolygons,
                                       ContourCallback outside, void* outsideData, double base, double interval,
                                       std::uint32_t minorsPerMajor, VelkSurfaceContourOptions options,
                                       double minimumArea, double maximumSlope, std::uint32_t count,
                                       double* elevations)
{
    return imp()->enumContoursPolygons(
        insidePolygons, inside, insideData, outsidePolygons, outside, outsideData,
        contourValues(base, interval, minorsPerMajor, options, minimumArea, maximumSlope, count, elevations));
}

// The manager pointer is handed on unchecked, so a null one arrives at the implementation.
bool VelkSurface::saveContours(VelkSurfaceContoursManager* manager, double base, double interval,
                               std::uint32_t minorsPerMajor, VelkSurfaceContourOptions options, double minimumArea,
                               double maximumSlope, std::uint32_t count, double* elevations)
{
    return imp()->saveContours(
        manager, contourValues(base, interval, minorsPerMajor, options, minimumArea, maximumSlope, count, elevations));
}

bool VelkSurface::saveContoursPolygon(VelkSurfaceContoursManager* manager, const KoArray<KoGePoint3d>& polygon,
                                      double base, double interval, std::uint32_t minorsPerMajor,
                                      VelkSurfaceContourOptions options, double minimumArea, double maximumSlope,
                                      std::uint32_t count, double* elevations)
{
    return imp()->saveContoursPolygon(
        manager, polygon,
        contourValues(base, interval, minorsPerMajor, options, minimumArea, maximumSlope, count, elevations));
}

bool VelkSurface::saveContoursPolygons(VelkSurfaceContoursManager* manager,
                                       KoArray<KoArray<KoGePoint3d>*>& insidePolygons,
                                       KoArray<KoArray<KoGePoint3d>*>& outsidePolygons, double base, double interval,
                                       std::uint32_t minorsPerMajor, VelkSurfaceContourOptions options,
                                       double minimumArea, double maximumSlope, std::uint32_t count,
                                       double* elevations)
{
    return imp()->saveContoursPolygons(
        manager, insidePolygons, outsidePolygons,
        contourValues(base, interval, minorsPerMajor, options, minimumArea, maximumSlope, count, elevations));
}

bool VelkSurface::enumContourBands(ContourBandCallback callback, void* data, std::vector<std::pair<double, double>>& bands,
                                   bool split)
{
    // The request lives in this stack frame and is passed by address, so it must not be kept
    // beyond the call.
    VelkSurfaceImpEnumContourBandsData request;
    request.imp = imp();
    request.callback = callback;
    request.data = data;
    // This is the caller's own list, not a copy: changes made through the pointer show up there.
    request.bands = &bands;
    request.split = split;
    // Calling through request.imp keeps the object that does the work and the one named in the
    // request the same.
    return request.imp->enumContourBands(&request);
}

bool VelkSurface::enumGridLinesAlongOrientation(double angle, double spacing, PointsAlongSegmentCallback callback,
                                                void* data, std::vector<VelkSurfaceRegionData>& regions,
                                                KoArray<KoGePoint3d>* box)
{
    return imp()->enumGridLinesAlongOrientation(angle, spacing, callback, data, regions, box);
}

// Has no return value, so the lines array is all the caller has to judge the outcome by.
void VelkSurface::generateGridsAlongGivenOrientation(double angle, double spacing, std::vector<KoGeLineSeg3d>& lines,
                                                     KoArray<KoGePoint3d>* box)
{
    imp()->generateGridsAlongGivenOrientation(angle, spacing, lines, box);
}
