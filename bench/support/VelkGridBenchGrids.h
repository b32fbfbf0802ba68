#pragma once

#include <cstdint>
#include <string>

class VelkSurfaceGrid;

// Grids of side x side nodes on unit spacings from the origin, with a smooth elevation; each is the
// same for the same side. The grid and the elevation benchmarks of outside libraries use the same
// nodes.

// Elevation of node (i, j).
double benchNodeElevation(std::int32_t i, std::int32_t j);

// Built once per side by addPoint, then shared.
VelkSurfaceGrid& benchGrid(std::int32_t side);

// The contour benchmarks' grid, the same for the grid and for outside contour generators: nodes 1
// apart from (500000.5, 4000000.5), kContourSide on each side, z = 100 + 20 sin(x / 300) cos(y / 170)
// + 0.01 x at node (x, y).
constexpr std::int32_t kContourSide = 4000;
constexpr double kContourOriginX = 500000.5;
constexpr double kContourOriginY = 4000000.5;
double contourBenchElevation(std::int32_t i, std::int32_t j);
// Built once per triangulation method (0, 1 or 2), then shared.
VelkSurfaceGrid& contourBenchGrid(int method);

// A path in the temporary folder for a benchmark's file; the folder goes away at exit.
std::string benchScratchPath(const char* name);

// The resident memory of the process and its peak since the last reset, in bytes; the reset
// makes the current resident memory the peak.
std::uint64_t residentBytes();
std::uint64_t peakResidentBytes();
void resetPeakResidentBytes();
