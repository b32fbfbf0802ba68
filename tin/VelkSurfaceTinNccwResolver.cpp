#include "tin/VelkSurfaceTinNccwResolver.h"

#include <algorithm>
#include <unordered_set>

#include "tin/VelkSurfaceTinImp.h"

std::unique_ptr<VelkSurfaceTinNonCcwResolverImp>
VelkSurfaceTinNonCcwResolverImp::create(std::uint32_t kind, VelkSurfaceTinImp* tin,
                                        const std::vector<std::uint32_t>& triangles,
                                        const VelkTinNonCcwProblemMap* problems)
{
    if (!tin || triangles.empty()) return std::make_unique<VelkSurfaceTinNonCcwResolverImpNoop>(tin, triangles);
    switch (kind) {
    case 0:
        return std::make_unique<VelkSurfaceTinNonCcwResolverImpIsolated>(tin, triangles);
    case kNonCcwRelated:
        if (problems) return std::make_unique<VelkSurfaceTinNonCcwResolverImpGrouped>(tin, triangles, problems);
        break;
    case kNonCcwRangeTriangle:
    case kNonCcwRangeTriangle | kNonCcwRelated:
        return std::make_unique<VelkSurfaceTinNonCcwResolverImpRangeOnly>(tin, triangles);
    default:
        break;
    }
    return std::make_unique<VelkSurfaceTinNonCcwResolverImpNoop>(tin, triangles);
}

VelkSurfaceTinNonCcwResolverImp::~VelkSurfaceTinNonCcwResolverImp() = default;

bool VelkSurfaceTinNonCcwResolverImpRangeOnly::resolve()
{
    return m_tin->recomputeExteriorTriangles(true, true, true);
}

namespace {

using RecordsByEnd = std::unordered_multimap<std::uint32_t, VelkTinEdgeRecord>;

// Enters the record under its end point unless its reverse is there: then the edge lies inside
// the region (a chord) and both go.
void enterRimRecord(RecordsByEnd& records, const VelkTinEdgeRecord& rec)
{
    const auto [first, last] = records.equal_range(rec.start);
    for (auto it = first; it != last; ++it)
        if (it->second.start == rec.end) {
            records.erase(it);
            return;
        }
    records.emplace(rec.end, rec);
}

// Chains the records backwards, each one ending where the one before starts, from the record with
// the smallest end point; empty unless all of them close one loop of three records or more.
std::deque<VelkTinEdgeRecord> chainRimRecords(RecordsByEnd& records)
{
    std::deque<VelkTinEdgeRecord> loop;
    if (records.empty()) return loop;
    auto smallest = std::min_element(records.begin(), records.end(),
                                     [](const auto& a, const auto& b) { return a.first < b.first; });
    loop.push_back(smallest->second);
    records.erase(smallest);
    while (!records.empty()) {
        const auto next = records.find(loop.back().start);
        if (next == records.end()) return {};
        loop.push_back(next->second);
        records.erase(next);
    }
    if (loop.size() < 3 || loop.front().end != loop.back().start) return {};
    return loop;
}

// The rim's records gathered turn by turn around the region's vertices.
struct RimWalk {
    VelkSurfaceTinImp& tin;
    std::unordered_set<std::uint32_t> regionPoints;
    std::unordered_set<std::uint32_t> visited;
    RecordsByEnd records;

    // A triangle of the star with no region point but v gives the rim its far edge, seen from
    // outside (an open record on the border of the network).
    void examine(std::uint32_t c, std::uint32_t v)
    {
        const VelkSurfaceTinTriangle r = *tin.triangleRecord(c);
        const auto inRegion = [&](std::uint32_t p) { return regionPoints.count(p) != 0; };
        if (std::count_if(std::begin(r.m_points), std::end(r.m_points), inRegion) != 1) return;
        const std::uint32_t k = r.findPointIndexFromPoint(v);
        const std::uint32_t outside = r.m_neighbors[(k + 1) % 3];
        if (outside == kNoIndex)
            enterRimRecord(records, VelkTinEdgeRecord::open(r.m_points[(k + 2) % 3], r.m_points[(k + 1) % 3]));
        else
            enterRimRecord(records, VelkTinEdgeRecord(outside, tin.findEdgeFacingNeighbor(outside, c), &tin));
    }

    // Turns counter-clockwise around v, the end of edge e of tri, from the neighbour across e to
    // the one across e + 1: v's whole star but tri. False on an open or broken star.
    bool turnAroundEndOf(std::uint32_t tri, std::uint32_t e)
    {
        const VelkSurfaceTinTriangle t = *tin.triangleRecord(tri);
        const std::uint32_t v = t.m_points[(e + 1) % 3];
        const std::uint32_t first = t.m_neighbors[e], last = t.m_neighbors[(e + 1) % 3];
        if (first == kNoIndex || last == kNoIndex) return false;
        visited.insert(first);
        visited.insert(last);
        const std::uint32_t bound = tin.records().triangleCount();
        std::uint32_t c = first;
        for (std::uint32_t guard = 0; c != last; ++guard) {
            c = tin.nextTriangleAtPoint(v, c, VelkSurfaceTin::kCounterClockwise);
            if (c == kNoIndex || c == tri || guard > bound) return false;
            if (c != last && visited.insert(c).second) examine(c, v);
        }
        return true;
    }
};

} // namespace

bool VelkSurfaceTinNonCcwResolverImp::collectRegionBoundary(std::deque<VelkTinEdgeRecord>& loop,
                                                            const std::vector<std::uint32_t>& region,
                                                            std::vector<std::uint32_t>& enlarged)
{
    loop.clear();
    enlarged.clear();
    RimWalk walk{*m_tin, {}, std::unordered_set<std::uint32_t>(region.begin(), region.end()), {}};
    for (const std::uint32_t tri : region)
        for (const std::uint32_t v : m_tin->triangleRecord(tri)->m_points) walk.regionPoints.insert(v);
    for (const std::uint32_t tri : region)
        for (std::uint32_t e = 0; e < 3; ++e)
            if (!walk.turnAroundEndOf(tri, e)) return false;
    loop = chainRimRecords(walk.records);
    if (loop.empty()) return false;
    enlarged.assign(walk.visited.begin(), walk.visited.end());
    std::sort(enlarged.begin(), enlarged.end());
    return true;
}
