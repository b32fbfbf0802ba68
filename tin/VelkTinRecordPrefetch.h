#pragma once

#include <cstdint>
#include <vector>

#include "tin/VelkSurfaceTinFile.h"
#include "tin/VelkSurfaceTinOldNewIndexMapImp.h"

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

// Copying the triangles of a list in turn reads each one's record, its vertices' records and their
// point-map entries: starts loading those that copying the triangles ahead of position k reads.
[[gnu::always_inline]] inline void prefetchForTriangleCopy(const VelkSurfaceTinFile& records,
                                                        const VelkSurfaceTinOldNewIndexMapImp& points,
                                                        const std::vector<std::uint32_t>& tris, std::size_t k)
{
    if (k + 2 * kRecordPrefetchDistance < tris.size())
        prefetchTriangleRecord(records, tris[k + 2 * kRecordPrefetchDistance]);
    if (k + kRecordPrefetchDistance >= tris.size()) return;
    const std::uint32_t ahead = tris[k + kRecordPrefetchDistance];
    if (ahead >= records.triangleCount()) return;
    for (const std::uint32_t v : records.trianglesInUse()[ahead].m_points) {
        prefetchPointRecord(records, v);
        points.prefetch(v);
    }
}

// Linking the copies of a list's triangles in turn reads each one's record, its triangle-map entry
// and, for each neighbour, its map entry and what loadNeighbour loads: starts loading those that
// linking the triangles ahead of position k reads.
template <typename LoadNeighbour>
[[gnu::always_inline]] inline void prefetchForTriangleLink(const VelkSurfaceTinFile& records,
                                                        const VelkSurfaceTinOldNewIndexMapImp& triangles,
                                                        const std::vector<std::uint32_t>& tris, std::size_t k,
                                                        LoadNeighbour loadNeighbour)
{
    if (k + 2 * kRecordPrefetchDistance < tris.size())
        prefetchTriangleRecord(records, tris[k + 2 * kRecordPrefetchDistance]);
    if (k + kRecordPrefetchDistance >= tris.size()) return;
    const std::uint32_t ahead = tris[k + kRecordPrefetchDistance];
    triangles.prefetch(ahead);
    if (ahead >= records.triangleCount()) return;
    for (const std::uint32_t nb : records.trianglesInUse()[ahead].m_neighbors) {
        loadNeighbour(nb);
        triangles.prefetch(nb);
    }
}
