#pragma once

#include <cstdint>

#include "tin/VelkSurfaceTinImp.h"

namespace VelkTinQueryGeometry {

// z of the plane through the triangle's vertices at (x, y), or the mean z of the vertices when
// the face is vertical within the vertical-face tolerance.
double planeElevation(VelkSurfaceTinImp& tin, std::uint32_t tri, double x, double y);

} // namespace VelkTinQueryGeometry
