#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/geometry/KoGePoint3d.h"

// Segments to walk over the square of the survey point sets (bench/support/VelkTinBenchPoints.h)
// of `count` points; each set is the same for the same arguments.
using VelkBenchSegment = std::pair<KoGePoint3d, KoGePoint3d>;

// From one side of the data square to the opposite one, alternately left to right and bottom to
// top, at random offsets.
std::vector<VelkBenchSegment> acrossTheSquareSegments(std::uint32_t pointCount, std::uint32_t segments,
                                                      std::uint64_t seed);

// A random walk of short segments, each starting where the one before ended, about `length`
// metres long, turned back into the square when it would leave it.
std::vector<VelkBenchSegment> chainedShortSegments(std::uint32_t pointCount, std::uint32_t segments, double length,
                                                   std::uint64_t seed);
