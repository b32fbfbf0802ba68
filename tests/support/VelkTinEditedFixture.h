#pragma once

#include <memory>
#include <set>
#include <utility>

#include "tin/VelkSurfaceTinImp.h"

// A Delaunay TIN from `count` random points over [0, 100]^2 as an editing session leaves it: some
// input points repeated (stored as duplicates), two deleted points outside the network, two freed
// triangles on the free list, and 64-byte data records on every seventh triangle plus one that no
// triangle uses.
std::unique_ptr<VelkSurfaceTinImp> makeEditedRandomTin(int count, unsigned seed);

// The network triangles as sets of their corners' plan coordinates: equal for two numberings of
// one triangulation.
using VelkTinCorners = std::multiset<std::pair<double, double>>;
std::multiset<VelkTinCorners> networkTriangleCorners(VelkSurfaceTinImp& tin);
