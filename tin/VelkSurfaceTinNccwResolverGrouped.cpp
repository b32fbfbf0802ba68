/*
 * Repairs non-CCW triangles in connected groups. A breadth-first walk over the related links
 * gathers a group, which is cut out and refilled as one region before its inner points and locks
 * are put back. The first group that fails ends the run.
 */
#include <deque>

#include "tin/VelkSurfaceTinImp.h"
#include "tin/VelkSurfaceTinNccwResolver.h"

bool VelkSurfaceTinNonCcwResolverImpGrouped::resolve()
{
    std::set<std::uint32_t> processed;
    for (const std::uint32_t first : m_triangles) {
        if (processed.count(first)) continue;
        const std::vector<std::uint32_t> group = nextGroup(first, processed);
        if (group.empty()) return false;
        RegionCut cut;
        if (!cutAndRefill(group, cut) || !reinsertInnerPoints(cut)) return false;
        if (!restoreLocks(cut, {}, {})) return false;
    }
    return true;
}

std::vector<std::uint32_t> VelkSurfaceTinNonCcwResolverImpGrouped::nextGroup(std::uint32_t first,
                                                                             std::set<std::uint32_t>& processed)
{
    std::vector<std::uint32_t> group;
    std::deque<std::uint32_t> queue{first};
    while (!queue.empty()) {
        const std::uint32_t tri = queue.front();
        queue.pop_front();
        if (!processed.insert(tri).second) continue;
        const auto it = m_problems->find(tri);
        // A member with no problem record or with a range kind voids the whole group; the empty
        // result makes resolve() fail.
        if (it == m_problems->end() || (it->second.kind & (kNonCcwBesideRange | kNonCcwRangeTriangle))) return {};
        group.push_back(tri);
        for (const std::uint32_t other : it->second.related)
            if (!processed.count(other)) queue.push_back(other);
    }
    return group;
}
