#pragma once

#include <cstdint>

#include "VelkSurfaceStatus.h"

class VelkSurfaceTinImp;

// One half-edge on the rim of a hole: the triangle outside the hole that owns it (kNoIndex and
// edge 3 for an open edge), its end points and its lock. The hole lies to the right of start -> end.
struct VelkTinEdgeRecord {
    VelkTinEdgeRecord() = default;
    VelkTinEdgeRecord(std::uint32_t tri, std::uint32_t edge, VelkSurfaceTinImp* tin);
    static VelkTinEdgeRecord open(std::uint32_t start, std::uint32_t end)
    {
        VelkTinEdgeRecord r;
        r.start = start;
        r.end = end;
        return r;
    }

    std::uint32_t triangle = kNoIndex;
    std::uint32_t edge = 3;
    std::uint32_t start = kNoIndex;
    std::uint32_t end = kNoIndex;
    std::uint8_t locked = 0;
};
