#pragma once

#include <cstdint>

#include "tin/VelkSurfaceTinImp.h"

// Per-triangle geometry that the TIN queries share: the plane elevation, the slope and the search
// for a visible triangle at a located position.
namespace VelkTinQueryGeometry {

// z of the plane through the triangle's vertices at (x, y), or the mean z of the vertices when
// the face is vertical within the vertical-face tolerance.
double planeElevation(VelkSurfaceTinImp& tin, std::uint32_t tri, double x, double y);

// Rise over run of the triangle's plane; 999999.0 for a vertical face.
double slope(VelkSurfaceTinImp& tin, std::uint32_t tri);

// Whether a visible triangle holds the location (tri with its vertex and edge codes, 3 for none):
// tri itself, a visible triangle around the vertex, or the visible neighbour across the edge.
// On success tri, vertex and edge describe the location in the visible triangle.
bool findVisibleTriangleAtLocation(VelkSurfaceTinImp& tin, std::uint32_t& tri, VelkSurfaceTinImp::Position& vertex,
                                   VelkSurfaceTinImp::Edge& edge);

} // namespace VelkTinQueryGeometry
