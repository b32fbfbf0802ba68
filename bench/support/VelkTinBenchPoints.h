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

// Query positions over the inner nine tenths of the square of uniformSurveyPoints(pointCount): a grid
// walked row by row, or the same positions in a fixed shuffled order.
std::vector<KoGePoint3d> surveyQueryPositions(std::uint32_t pointCount, std::uint32_t queries, bool shuffled);
