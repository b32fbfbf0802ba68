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

// A path in the temporary folder for a benchmark's file; the folder goes away at exit.
std::string benchScratchPath(const char* name);

// The resident memory of the process and its peak since the last reset, in bytes; the reset
// makes the current resident memory the peak.
std::uint64_t residentBytes();
std::uint64_t peakResidentBytes();
void resetPeakResidentBytes();
