#pragma once

#include <cstdint>

#include "tin/VelkSurfaceTinFile.h"

// Passes over a known list of records that read their vertices and neighbours at random start
// loading them this many records ahead: waiting for each read in turn bounds such a pass by
// memory latency.
inline constexpr std::size_t kRecordPrefetchDistance = 16;

// Starts loading a point or triangle record. Always inlined: GCC takes a function that only
// prefetches for a pure one and drops the call.
[[gnu::always_inline]] inline void prefetchPointRecord(const VelkSurfaceTinFile& records, std::uint32_t point)
{
    if (point < records.pointCount()) __builtin_prefetch(records.pointsInUse() + point);
}
[[gnu::always_inline]] inline void prefetchTriangleRecord(const VelkSurfaceTinFile& records, std::uint32_t tri)
{
    if (tri < records.triangleCount()) __builtin_prefetch(records.trianglesInUse() + tri);
}
