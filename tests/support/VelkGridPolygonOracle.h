#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "foundation/KoArray.h"
#include "grid/VelkSurfaceGridImp.h"

// Brute-force classification of lattice cells against a polygon whose vertices lie at integer
// eighths of a cell, in exact integer arithmetic.
namespace velktest {

struct LatticeVertex {
    std::int64_t a, b; // lattice position (a / 8, b / 8)
};
using LatticePolygon = std::vector<LatticeVertex>; // open ring

enum class CellSide { kCrossed, kInside, kOutside };

// Crossed: the outline meets the inside of cell (i, j); inside: not crossed, midpoint inside.
CellSide classifyCell(const LatticePolygon& polygon, std::int64_t i, std::int64_t j);
// No two edges meet but neighbours at their shared vertex (exact), and at least three vertices.
bool isSimpleLatticePolygon(const LatticePolygon& polygon);
// A star polygon of 3 to 12 vertices (makeStarPolygon) around a random point of a lattice of side
// cells, radius up to 15 cells, vertices now and then pulled onto a line or a node; consecutive
// repeats dropped. Mostly simple, now and then folded.
LatticePolygon randomLatticePolygon(std::mt19937& rng, std::int64_t side);
// The polygon's world vertices by the node formula of the geometry, open, z = 0.
KoArray<KoGePoint3d> latticePolygonToWorld(const VelkSurfaceGridGeometry& geometry, const LatticePolygon& polygon);

} // namespace velktest
