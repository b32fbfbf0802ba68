#pragma once

#include <memory>
#include <vector>

#include "platform/geometry/KoGePoint3d.h"
#include "tin/VelkSurfaceTinImp.h"

// A Delaunay TIN of the points built by splitting and Lawson swaps, for tests that need a real
// network before point loading is at hand. The range square lies `margin` outside the points'
// box and every triangle with a range vertex is hidden. Points on an existing vertex are skipped.
std::unique_ptr<VelkSurfaceTinImp> buildDelaunayTin(const std::vector<KoGePoint3d>& points, double margin = 1000.0);

// The visible triangle whose closed plan area holds (x, y), by testing every triangle.
std::uint32_t findVisibleTriangleBruteForce(VelkSurfaceTinImp& tin, double x, double y);
