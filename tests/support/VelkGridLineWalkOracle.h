#pragma once

#include <cstdint>
#include <vector>

#include "grid/VelkSurfaceGridImp.h"

// The line walk of a grid as data, and what an exact count of lattice crossings says it must hold.
namespace velktest {

struct GridWalkReport {
    std::int32_t i, j; // corner 0 of the reported cell
    int edge, corner;
    double x, y, z;
};

// Every report of the walk from (x1, y1) to (x2, y2); walked is the walk's result.
std::vector<GridWalkReport> collectGridWalk(VelkSurfaceGridImp& grid, double x1, double y1, double x2, double y2,
                                            bool* walked = nullptr);

// A segment between two lattice positions given in eighths of a cell: (a, b) / 8 to (c, d) / 8.
struct LatticeSegment {
    std::int64_t a, b, c, d;
};
constexpr std::int64_t kLatticeDenominator = 8;

// The world position of lattice position (fi, fj) by the node formula.
void latticeToWorld(const VelkSurfaceGridGeometry& geometry, double fi, double fj, double& x, double& y);

// Reports a walk along the segment must make: its two ends and one per grid line crossed strictly
// between them, a node (two lines crossed at one point) counting once. Exact integer arithmetic.
std::int64_t expectedWalkReportCount(const LatticeSegment& segment);

} // namespace velktest
