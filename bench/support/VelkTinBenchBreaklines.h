#pragma once

#include <cstdint>
#include <vector>

#include "platform/geometry/KoGePoint3d.h"

// Breaklines over the square of the survey point sets (bench/support/VelkTinBenchPoints.h) of
// `pointCount` points; each set is the same for the same arguments.
using VelkBenchPolyline = std::vector<KoGePoint3d>;

// Contour-like lines that never cross: the square is cut into `lines` cells, 50 to a row, and each
// line waves across its cell from left to right (twice up and down, by 0.3 of the cell's height) at
// the elevation of its row.
std::vector<VelkBenchPolyline> contourLikeBreaklines(std::uint32_t pointCount, std::uint32_t lines,
                                                     std::uint32_t vertices);

// Long lines from one side of the square to the opposite one at random offsets, alternately left
// to right and bottom to top, each bent at its `vertices` points; they cross each other everywhere.
std::vector<VelkBenchPolyline> longCrossingBreaklines(std::uint32_t pointCount, std::uint32_t lines,
                                                      std::uint32_t vertices, std::uint64_t seed);
