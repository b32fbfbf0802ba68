/*
 * Fills a contour request from its arguments, without checking them; the managers decide what an
 * empty or odd request means.
 */
#include "analysis/VelkSurfaceContoursParams.h"

#include <utility>

// The polygon lists are taken by value and moved in, but specificElevations is copied as a
// pointer, so that array must outlive the request. clipPerPolygon keeps its default of true.
VelkSurfaceContoursParams::VelkSurfaceContoursParams(
    VelkSurfaceImp* surface, double base, double interval, std::uint32_t minorsPerMajor, std::uint32_t options,
    double minimumArea, double maximumSlope, std::uint32_t specificCount, double* specificElevations,
    std::vector<KoArray<KoGePoint3d>> insidePolygons, VelkSurface::ContourCallback insideCallback, void* insideData,
    std::vector<KoArray<KoGePoint3d>> outsidePolygons, VelkSurface::ContourCallback outsideCallback,
    void* outsideData)
    : surface(surface), base(base), interval(interval), minorsPerMajor(minorsPerMajor), options(options),
      minimumArea(minimumArea), maximumSlope(maximumSlope), specificCount(specificCount),
      specificElevations(specificElevations), insidePolygons(std::move(insidePolygons)),
      insideCallback(insideCallback), insideData(insideData), outsidePolygons(std::move(outsidePolygons)),
      outsideCallback(outsideCallback), outsideData(outsideData)
{
}
