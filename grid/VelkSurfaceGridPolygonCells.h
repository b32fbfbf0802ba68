#pragma once

#include <cstdint>
#include <vector>

#include "grid/VelkSurfaceGridMarks.h"

class VelkSurfaceGridImp;

// A cell by the indices of its corner 0.
struct VelkSurfaceGridCellIndex {
    std::int32_t i, j;
};

// The classification of a grid's cells against a polygon: the actual cells its edges cross, in the
// order the walks met them, and the actual cells filled on one side of it. Lists of cell values would
// cost far more than the cells' records, so the crossed cells are kept as indices and the filled ones
// as marks beside the records, which stay untouched.
struct VelkSurfaceGridPolygonCells {
    static constexpr std::uint32_t kTaken = 0;  // crossed, or reached by the fill
    static constexpr std::uint32_t kFilled = 1; // on the side asked for

    explicit VelkSurfaceGridPolygonCells(const VelkSurfaceGridImp& grid) : marks(grid, 2) {}

    bool isTaken(std::int32_t i, std::int32_t j) const { return marks.test(i, j, kTaken); }
    // Every filled cell; false as soon as f is.
    template <class F>
    bool forEachFilled(F&& f) const
    {
        return marks.forEach(kFilled, f);
    }

    VelkSurfaceGridMarks marks;
    std::vector<VelkSurfaceGridCellIndex> crossed;
};
