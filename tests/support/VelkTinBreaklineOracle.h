#pragma once

#include <array>
#include <cstdint>
#include <map>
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

// The locked edges of a TIN as a graph, read once, to ask of many segments whether each is a chain
// of locked edges: one running from a to b (plan positions) with every vertex within tolerance of
// the segment and each step further along it.
class LockedChainOracle {
public:
    LockedChainOracle(VelkSurfaceTinImp& tin, double tolerance);
    // Empty when the chain exists; otherwise what is missing.
    std::string faultOf(const KoGePoint3d& a, const KoGePoint3d& b) const;

private:
    struct Vertex {
        double x, y;
        std::uint32_t point;
        bool operator<(const Vertex& o) const { return x < o.x; }
    };
    std::vector<std::uint32_t> verticesNear(const KoGePoint3d& at) const;

    VelkSurfaceTinImp& m_tin;
    double m_tolerance;
    std::map<std::uint32_t, std::vector<std::uint32_t>> m_graph;
    std::vector<Vertex> m_byX;
};

// The network's triangles as vertex triples starting at their smallest index.
std::set<std::array<std::uint32_t, 3>> triangleTriples(VelkSurfaceTinImp& tin);
// Whether the open segment a-b meets the open plan interior of the counter-clockwise triangle
// p0, p1, p2 (separating-axis test in long double).
bool segmentCrossesTriangle(const KoGePoint3d& a, const KoGePoint3d& b, const KoGePoint3d& p0, const KoGePoint3d& p1,
                            const KoGePoint3d& p2);

// Points of the network that are not range points.
std::uint32_t dataPointsInNetwork(VelkSurfaceTinImp& tin);
// Empty when the network is sound after breakline work: its topology and validation, every locked
// edge locked on both sides, and 2 N + 2 triangles in use for N data points inside the range points.
std::string findBreaklineTinFaults(VelkSurfaceTinImp& tin);

} // namespace velktest
