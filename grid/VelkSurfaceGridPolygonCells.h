#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "grid/VelkSurfaceGridMarks.h"

// A cell by the indices of its corner 0.
struct VelkSurfaceGridCellIndex {
    std::int32_t i, j;
};

// The classification of a grid's cells against a polygon: the actual cells whose inside its edges pass
// through, in the order the walks met them, and the actual cells filled on one side of it. Lists of cell values would
// cost far more than the cells' records, so the crossed cells are kept as indices and the filled ones
// as marks beside the records, which stay untouched.
struct VelkSurfaceGridPolygonCells {
    static constexpr std::uint8_t kTaken = 0x1;  // crossed, or closed off to the fill
    static constexpr std::uint8_t kFilled = 0x2; // on the side asked for

    explicit VelkSurfaceGridPolygonCells(const VelkSurfaceGridFile& store) : marks(store) {}

    bool isTaken(std::int32_t i, std::int32_t j) const { return marks.test(i, j, kTaken); }
    // Marks the cell taken; false when it already was.
    bool take(std::int32_t i, std::int32_t j)
    {
        if (isTaken(i, j)) return false;
        marks.set(i, j, kTaken);
        return true;
    }
    // Every filled cell; false as soon as f is.
    template <class F>
    bool forEachFilled(F&& f) const
    {
        return marks.forEach(kFilled, f);
    }

    // Marks again as after the collection of the crossed cells, for a fill of the other side.
    void resetFill()
    {
        marks.forEach(kTaken | kFilled, [&](std::int32_t i, std::int32_t j) {
            marks.clear(i, j, kTaken | kFilled);
            return true;
        });
        for (const VelkSurfaceGridCellIndex c : crossed) marks.set(c.i, c.j, kTaken);
    }

    VelkSurfaceGridMarks marks;
    std::vector<VelkSurfaceGridCellIndex> crossed;
    // The cells left and right of the stretches of the outline that run along a cell side; such a
    // stretch crosses neither.
    std::vector<std::pair<VelkSurfaceGridCellIndex, VelkSurfaceGridCellIndex>> alongSides;
};
