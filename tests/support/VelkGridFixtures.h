#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "grid/VelkSurfaceGridImp.h"

// Grids built for the tests, and the bytes of their streams.
namespace velktest {

// A grid with an elevation at every node (i0 .. i0 + columns) x (j0 .. j0 + rows), so that every
// cell of the rectangle is actual and visible (method 2).
std::unique_ptr<VelkSurfaceGridImp> makeFilledGrid(const VelkSurfaceGridGeometry& geometry, std::int32_t i0,
                                                   std::int32_t j0, std::int32_t columns, std::int32_t rows,
                                                   const std::function<double(std::int32_t, std::int32_t)>& z);

// Flags of the corner-0 record of cell (i, j): visibility and triangulation method (0, 1 or 2).
void setCellVisible(VelkSurfaceGridImp& grid, std::int32_t i, std::int32_t j, bool visible);
void setCellMethod(VelkSurfaceGridImp& grid, std::int32_t i, std::int32_t j, int method);

// The callback-form stream of one grid implementation at a version.
std::vector<unsigned char> gridInternals(const VelkSurfaceGridImp& grid, short version);

} // namespace velktest
