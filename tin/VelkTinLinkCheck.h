#pragma once

#include <cstdint>

#include "VelkSurfaceTinRecords.h"

// How edge e of triangle tri (record t) meets the record n of the neighbour it names: the edge of
// n facing tri, as findEdgeFacingNeighbor finds it (3 for none), and how many of the edge's two
// points n does not share there (0 when none faces). Passes over every link use it: found without
// a branch, the facing edge does not cost a mispredicted jump about every other link.
struct VelkTinLinkCheck {
    std::uint32_t facing;
    std::uint32_t unsharedPoints;
};

[[gnu::always_inline]] inline VelkTinLinkCheck checkLink(const VelkSurfaceTinTriangle& t, std::uint32_t tri,
                                                         std::uint32_t e, const VelkSurfaceTinTriangle& n)
{
    constexpr std::uint32_t kNext[4] = {1, 2, 0, 0};
    const std::uint32_t* nb = n.m_neighbors;
    const std::uint32_t f = nb[0] == tri ? 0u : nb[1] == tri ? 1u : nb[2] == tri ? 2u : 3u;
    if (f >= 3) return {f, 0};
    return {f, unsigned{n.m_points[f] != t.m_points[kNext[e]]} + unsigned{n.m_points[kNext[f]] != t.m_points[e]}};
}
