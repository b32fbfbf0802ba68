#pragma once

#include <cstdint>
#include <vector>

#include "VelkSurface.h"
#include "foundation/KoArray.h"
#include "platform/geometry/KoGePoint3d.h"

class VelkSurfaceImp;

// One contour request, from the surface's contour members to a contours manager. The levels are
// base + k x interval over the surface's elevation range, plus the specific elevations.
//
// With clipPerPolygon (as constructed) every inside polygon gets a clipper whose inside pieces go
// to the inside callback, and every outside polygon one whose outside pieces go to the outside
// callback. Without it the single inside polygon feeds both callbacks: its inside pieces to the
// inside callback, its outside pieces to the outside callback.
struct VelkSurfaceContoursParams {
    VelkSurfaceContoursParams(VelkSurfaceImp* surface, double base, double interval, std::uint32_t minorsPerMajor,
                              std::uint32_t options, double minimumArea, double maximumSlope,
                              std::uint32_t specificCount, double* specificElevations,
                              std::vector<KoArray<KoGePoint3d>> insidePolygons,
                              VelkSurface::ContourCallback insideCallback, void* insideData,
                              std::vector<KoArray<KoGePoint3d>> outsidePolygons,
                              VelkSurface::ContourCallback outsideCallback, void* outsideData);

    VelkSurfaceImp* surface;
    double base;
    double interval;
    std::uint32_t minorsPerMajor;
    // VelkSurface::VelkSurfaceContourOptions bits.
    std::uint32_t options;
    // Plan area threshold of the area filter.
    double minimumArea;
    // Slope threshold of the slope filter, in percent.
    double maximumSlope;
    std::uint32_t specificCount;
    // The host's array; not owned. Null counts as no specific elevations.
    double* specificElevations;
    std::vector<KoArray<KoGePoint3d>> insidePolygons;
    VelkSurface::ContourCallback insideCallback;
    void* insideData;
    std::vector<KoArray<KoGePoint3d>> outsidePolygons;
    VelkSurface::ContourCallback outsideCallback;
    void* outsideData;
    bool clipPerPolygon = true;
};
