/*
 * Finds the triangles whose corners do not turn counter-clockwise and sorts them by what lies
 * around them. The list from the first step feeds the second, which gathers each problem's
 * surroundings and an inverse index of them, then derives the kind bits from both. The resolver's
 * create switches on that same kind value. The results hold triangle indices, so they describe the
 * TIN only as it stood at the call.
 */
#include <algorithm>
#include <unordered_map>

#include "tin/VelkSurfaceTinImp.h"
#include "tin/VelkSurfaceTinNccwResolver.h"

namespace {

struct ProblemScan {
    VelkSurfaceTinImp* tin;
    std::vector<std::uint32_t>* found;
};

// Corners are read through the accessor that never grows the point array: a damaged TIN may name
// a point that has no record.
bool collectIfNotCounterClockwise(std::uint32_t tri, void* user)
{
    auto& scan = *static_cast<ProblemScan*>(user);
    const VelkSurfaceTinPoint* p0 = scan.tin->cornerRecord(tri, 0);
    const VelkSurfaceTinPoint* p1 = scan.tin->cornerRecord(tri, 1);
    const VelkSurfaceTinPoint* p2 = scan.tin->cornerRecord(tri, 2);
    if (!isCounterClockwise(&p0->m_x, &p1->m_x, &p2->m_x)) scan.found->push_back(tri);
    return true;
}

// The triangles around the three vertices of tri, tri excluded, ascending and once each.
std::vector<std::uint32_t> surroundingsOf(VelkSurfaceTinImp& tin, std::uint32_t tri)
{
    std::vector<std::uint32_t> around, star;
    const VelkSurfaceTinTriangle t = *tin.triangleRecord(tri);
    for (const std::uint32_t v : t.m_points) {
        tin.findAllTrianglesAtPoint(v, star);
        around.insert(around.end(), star.begin(), star.end());
    }
    std::sort(around.begin(), around.end());
    around.erase(std::unique(around.begin(), around.end()), around.end());
    // The star of each vertex can contain tri itself; left in, it would make the problem count as
    // related to itself.
    around.erase(std::remove(around.begin(), around.end(), tri), around.end());
    return around;
}

} // namespace

std::vector<std::uint32_t> collectNonCcwTriangles(VelkSurfaceTinImp& tin)
{
    std::vector<std::uint32_t> found;
    ProblemScan scan{&tin, &found};
    tin.enumTriangles(collectIfNotCounterClockwise, &scan, true);
    return found;
}

VelkTinNonCcwClassification classifyNonCcwTriangles(VelkSurfaceTinImp& tin, const std::vector<std::uint32_t>& problems)
{
    const std::size_t n = problems.size();
    std::vector<std::vector<std::uint32_t>> around(n);
    // Each triangle of some surroundings -> the problems whose surroundings hold it.
    std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> holders;
    for (std::size_t i = 0; i < n; ++i) {
        around[i] = surroundingsOf(tin, problems[i]);
        for (const std::uint32_t u : around[i]) holders[u].push_back(problems[i]);
    }
    VelkTinNonCcwClassification result;
    // Every problem gets its entry before the next loop, whose count(u) test would otherwise miss
    // problems that come later in the list.
    for (const std::uint32_t tri : problems) result.problems[tri];
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t tri = problems[i];
        VelkTinNonCcwProblem& problem = result.problems[tri];
        if (tin.triangleHasRangePoint(tri)) problem.kind |= kNonCcwRangeTriangle;
        bool besideRange = false;
        for (const std::uint32_t u : around[i]) {
            besideRange = besideRange || tin.triangleHasRangePoint(u);
            if (result.problems.count(u)) problem.related.insert(u);
            // Links problems that merely share a neighbour: if 7 surrounds both 4 and 9,
            // holders[7] is {4, 9}, so each enters the other's related set.
            for (const std::uint32_t other : holders[u])
                if (other != tri) problem.related.insert(other);
        }
        if (besideRange && !tin.getDeletedFlag(tri)) problem.kind |= kNonCcwBesideRange;
        if (!problem.related.empty()) problem.kind |= kNonCcwRelated;
        // Lists are keyed by the whole bit combination: related (0x1) and beside the range (0x4)
        // goes under 5, not under 1 or 4.
        result.byKind[problem.kind].push_back(tri);
    }
    return result;
}
