#pragma once

#include <cstdint>

// The engine's process-wide pseudo-random generator. Simplification and smoothing seed it and rely
// on the exact sequence of a linear congruential generator with 15-bit results, whatever the C
// library of the machine does.
namespace VelkOs {

inline constexpr std::int32_t kRandMax = 32767;

// Restarts the sequence; the state before any call to srand is 1.
void srand(std::uint32_t seed);
// state = state * 214013 + 2531011; returns (state >> 16) & 0x7FFF, 0 to kRandMax.
std::int32_t rand();

} // namespace VelkOs
