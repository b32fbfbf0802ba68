#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/VelkBitArray.h"
#include "platform/geometry/KoGePoint3d.h"
#include "tin/VelkSurfaceTinImp.h"
#include "tin/VelkSurfaceTinTriangleLoc.h"

// The brute-force reference for the line walk: every triangle of the network is scanned and every
// side decided by exact integer arithmetic. Point coordinates and segment ends must be multiples of
// 0.5 below 2^28 in magnitude (every vertex of a grid-coordinate TIN, its range points included).

// A place where the open segment meets the network: a vertex on it (point = the vertex, other =
// kNoIndex) or an edge it crosses properly (the edge's two points, lower index first), with its
// parameter along the segment.
struct VelkLineWalkEvent {
    double t;
    std::uint32_t point;
    std::uint32_t other;
    bool operator==(const VelkLineWalkEvent& o) const { return point == o.point && other == o.other; }
};
std::vector<VelkLineWalkEvent> expectedLineWalkEvents(VelkSurfaceTinImp& tin, const KoGePoint3d& a,
                                                      const KoGePoint3d& b);

// Empty when the records of a walk from a to b are what the reference says: the start at a, the
// events in order, the end at b; each record's triangle holding it and the previous record, its
// z on that triangle's plane; a leg along an edge ending in the triangle on its left, or with the
// border bit set and in the triangle on its right when there is none on the left; every other bit
// clear. Otherwise a description of the first fault.
std::string checkLineWalk(VelkSurfaceTinImp& tin, const KoGePoint3d& a, const KoGePoint3d& b,
                          const std::vector<VelkSurfaceTinTriangleLoc>& records, const VelkBitArray& flags);
