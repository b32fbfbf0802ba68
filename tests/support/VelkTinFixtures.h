#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "tin/VelkSurfaceTinImp.h"
#include "tin/VelkTinEdgeRecord.h"

// The smallest network: range points at (+-10, +-10) and two range triangles,
//   UL ------ UR     t0 = (LL, LR, UR), t1 = (LL, UR, UL),
//   |  t1   / |      sharing the diagonal LL-UR.
//   |    /    |
//   |  /   t0 |
//   LL ------ LR
std::unique_ptr<VelkSurfaceTinImp> makeRangeSquareTin();

// Splits tri = (a, b, c) at a new point p into (a, b, p), (b, c, p) and (c, a, p); tri keeps the
// first. Returns p's index.
std::uint32_t splitTriangle(VelkSurfaceTinImp& tin, std::uint32_t tri, double x, double y, double z);

// The range square split five times so that one triangle has no range point on any neighbour:
// the visible surface is the triangle (p, q, s) with the hidden hole (q, w, a) inside it; every
// triangle with a range point is hidden too.
struct VelkHoleTin {
    std::unique_ptr<VelkSurfaceTinImp> tin;
    std::uint32_t p, q, s, w, a;
    std::uint32_t hole;
};
VelkHoleTin makeHoleTin();

// Empty when the network is sound: neighbours name each other across the same edge, every
// triangle in the network turns counter-clockwise, and exactly four edges are open.
std::string checkTinTopology(VelkSurfaceTinImp& tin);

// The rim of a closed star: star receives the point's triangles, the result the edge records of
// their far edges (open records on the range's hull), chained so that each record's start is the
// next one's end.
std::deque<VelkTinEdgeRecord> starLoop(VelkSurfaceTinImp& tin, std::uint32_t point, std::vector<std::uint32_t>& star);

// Takes the point out as a deletion does: its star is removed, the point marked deleted and the
// hole refilled. False when the refill fails.
bool removePointByRefill(VelkSurfaceTinImp& tin, std::uint32_t point);

// The TIN's "MMS01" stream, for checks that an operation left it byte-identical.
std::vector<unsigned char> tinStreamBytes(VelkSurfaceTinImp& tin);

// A triangle by its corners' plan positions, rotated so that the least corner comes first (the
// turn is kept): the same triangle in two TINs gives the same key.
using VelkTriangleKey = std::array<double, 6>;
VelkTriangleKey triangleKey(VelkSurfaceTinImp& tin, std::uint32_t tri);
