#pragma once

#include <cstdint>
#include <vector>

// Points put in order along a Hilbert curve, so that each lies near the one before: the batch
// loader hands every quadtree leaf's points to the triangulation in this order.
class VelkTinHilbertOrder {
public:
    struct KeyedPoint {
        std::uint32_t key;
        std::uint32_t point;
    };

    // The position of cell (x, y) of a 2^16 by 2^16 grid along the curve, which starts at cell
    // (0, 0), passes the upper-left, the upper-right and the lower-right quarter in turn and ends
    // at cell (65535, 0); only the low 16 bits of x and y count.
    static std::uint32_t index(std::uint32_t x, std::uint32_t y);
    // Sorts by key; points of one key keep their order. scratch is working space of any content.
    static void sortByKey(std::vector<KeyedPoint>& keyed, std::vector<KeyedPoint>& scratch);
};
