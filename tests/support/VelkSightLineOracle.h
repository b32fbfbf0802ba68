#pragma once

#include <array>
#include <utility>
#include <vector>

#include "platform/geometry/KoGePoint3d.h"
#include "tin/VelkSurfaceTinImp.h"

// Brute-force references for sight lines over a TIN: the plan segment a-b is crossed with the
// edges of every triangle, without the line walk.
namespace velktest {

// A triangle of the network, read once: its corners counter-clockwise and whether it is hidden.
struct VelkOracleTriangle {
    std::array<KoGePoint3d, 3> corners;
    bool hidden;
};
std::vector<VelkOracleTriangle> trianglesOf(VelkSurfaceTinImp& tin);

// A piece of the terrain under a-b inside one triangle: parameters along a-b and the triangle
// plane's z at both ends.
struct VelkTerrainPiece {
    double t0, t1;
    double z0, z1;
};

// The pieces under a-b over every visible triangle, sorted by parameter.
std::vector<VelkTerrainPiece> terrainPiecesUnder(const std::vector<VelkOracleTriangle>& triangles, const KoGePoint3d& a,
                                                 const KoGePoint3d& b);

// The parameter intervals of a-b over hidden triangles, merged, in order.
std::vector<std::pair<double, double>> hiddenStretches(const std::vector<VelkOracleTriangle>& triangles,
                                                       const KoGePoint3d& a, const KoGePoint3d& b);

// The sight segment a-b against the pieces, in order, with sight minus terrain within touch
// counting as touching: the first piece under it at an end blocks it, where the sight line crosses
// the terrain when it is above it at the piece's other end, else at the piece's start. b when no
// piece blocks it.
KoGePoint3d firstSightObstruction(const std::vector<VelkTerrainPiece>& pieces, const KoGePoint3d& a,
                                  const KoGePoint3d& b, double touch);

// The lowest sight minus terrain at the ends of the pieces, the sight segment's own two ends left
// out; infinity when no piece ends between them.
double lowestClearance(const std::vector<VelkTerrainPiece>& pieces, const KoGePoint3d& a, const KoGePoint3d& b);

} // namespace velktest
