#pragma once

#include <cstdint>
#include <vector>

#include "foundation/KoArray.h"
#include "platform/geometry/KoGePoint3d.h"

// Survey-like point sets around x = 500,000, y = 4,000,000 (projected metres), with a smooth
// ground elevation; each set is the same for the same arguments.

// Uniform random positions over a square whose side gives about one point per 4 square metres.
KoArray<KoGePoint3d> uniformSurveyPoints(std::uint32_t count, std::uint64_t seed);

// A square lattice of 2 m spacing, each position moved by up to a tenth of the spacing.
KoArray<KoGePoint3d> jitteredLatticePoints(std::uint32_t count, std::uint64_t seed);

// Dense clusters in a sparse background over the square of uniformSurveyPoints: a fifth of the
// points uniform, the rest around 64 centres with spreads from 5 to 20 m. The layout (centres and
// spreads) follows layoutSeed alone, the draws drawSeed: another drawSeed gives positions spread
// like the points.
KoArray<KoGePoint3d> clusteredSurveyPoints(std::uint32_t count, std::uint64_t layoutSeed, std::uint64_t drawSeed);

// A perSide by perSide grid of cell centres over the plan box of the points, row by row.
std::vector<KoGePoint3d> gridPositionsOver(const KoArray<KoGePoint3d>& points, std::uint32_t perSide);

// The 1000 by 1000 grid over the points, shuffled with seed, then cut to count positions.
std::vector<KoGePoint3d> shuffledGridPositionsOver(const KoArray<KoGePoint3d>& points, std::uint32_t count,
                                                   std::uint64_t seed);
