#pragma once

#include <cstdint>
#include <vector>

#include "grid/VelkSurfaceGridMarks.h"

// A cell by the indices of its corner 0.
struct VelkSurfaceGridCellIndex {
    std::int32_t i, j;
};

// The classification of a grid's cells against a polygon: the actual cells its edges cross, in the
// order the walks met them, and the actual cells filled on one side of it. Lists of cell values would
// cost far more than the cells' records, so the crossed cells are kept as indices and the filled ones
// as marks beside the records, which stay untouched.
struct VelkSurfaceGridPolygonCells {
    static constexpr std::uint8_t kCrossed = 0x1;
    static constexpr std::uint8_t kVisited = 0x2; // reached by the fill
    static constexpr std::uint8_t kFilled = 0x4;  // on the side asked for

    explicit VelkSurfaceGridPolygonCells(const VelkSurfaceGridFile& store) : marks(store) {}

    // Every filled cell, block by block; false as soon as f is.
    template <class F>
    bool forEachFilled(F&& f) const
    {
        return marks.forEach(kFilled, f);
    }

    VelkSurfaceGridMarks marks;
    std::vector<VelkSurfaceGridCellIndex> crossed;
};
