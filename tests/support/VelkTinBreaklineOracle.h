#pragma once

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/geometry/KoGePoint3d.h"
#include "tin/VelkSurfaceTinImp.h"

// Brute-force oracles for breaklines, sharing no code with the insertion: every check reads the
// records of every triangle.
namespace velktest {

// Undirected locked edges of the network (smaller point first); a side that is locked where its
// twin is not is reported in `faults` when given.
std::set<std::pair<std::uint32_t, std::uint32_t>> lockedEdges(VelkSurfaceTinImp& tin, std::string* faults = nullptr);
// The same as coordinate pairs, for comparing TINs whose point numbers differ.
std::set<std::array<double, 4>> lockedEdgeCoordinates(VelkSurfaceTinImp& tin);

// Empty when a chain of locked edges runs from a to b (plan positions) with every vertex within
// tolerance of the segment and each step further along it; otherwise what is missing.
std::string findLockedChainFault(VelkSurfaceTinImp& tin, const KoGePoint3d& a, const KoGePoint3d& b, double tolerance);

// The network's triangles as vertex triples starting at their smallest index.
std::set<std::array<std::uint32_t, 3>> triangleTriples(VelkSurfaceTinImp& tin);
// Whether the open segment a-b meets the open plan interior of the counter-clockwise triangle
// p0, p1, p2 (separating-axis test in long double).
bool segmentCrossesTriangle(const KoGePoint3d& a, const KoGePoint3d& b, const KoGePoint3d& p0, const KoGePoint3d& p1,
                            const KoGePoint3d& p2);

// Points of the network that are not range points, and the in-use triangles a valid network of
// them has (2 N + 2 with the four range points around them).
std::uint32_t dataPointsInNetwork(VelkSurfaceTinImp& tin);

} // namespace velktest
