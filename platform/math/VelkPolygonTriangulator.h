#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/geometry/KoGePoint2d.h"

// Ear clipping of a counter-clockwise ring that may be weakly simple (a hole joined by a bridge
// visits the bridge's ends twice). Collinear vertices are dropped without a triangle; when
// rounding leaves no clean ear, the most convex corner is cut so that the loop always ends.
// The result covers the ring's area with counter-clockwise triangles (indices into the ring).
std::vector<std::array<std::int32_t, 3>> velkTriangulateRing(const std::vector<KoGePoint2d>& ring);
