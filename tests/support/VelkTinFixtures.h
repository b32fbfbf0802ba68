#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tin/VelkSurfaceTinImp.h"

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
