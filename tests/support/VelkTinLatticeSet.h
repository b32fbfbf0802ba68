#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "tin/VelkSurfaceTinImp.h"

// A set of triangles cut from the lattice of n x n unit cells, each cell split by its diagonal from
// lower-left to upper-right; triangle 2 * (row * n + col) lies below the diagonal, + 1 above. The
// TIN holds the lattice's points (z = 0) and the kept triangles, linked, without range points or
// exterior: an open border as a copy or an indexed load leaves it.
struct LatticeSet {
    int n;
    std::vector<bool> kept;
    std::unique_ptr<VelkSurfaceTinImp> tin;
    std::uint64_t count = 0;
    std::uint32_t leftmost = kNoIndex; // least x, then least y, of the kept triangles' points
};

std::uint32_t latticePoint(int n, int col, int row);
// The corners of lattice triangle k, counter-clockwise.
std::vector<std::uint32_t> latticeCorners(int n, int k);
// Neighbours of lattice triangle k across its edges 0, 1, 2 (-1 beyond the lattice).
std::vector<int> latticeNeighbours(int n, int k);
void buildLatticeSet(LatticeSet& set);
// Whether the kept triangles reach each other across edges.
bool isEdgeConnected(const LatticeSet& set);
