#include "VelkTinBreaklineOracle.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace velktest {

namespace {

long double orient(const KoGePoint3d& a, const KoGePoint3d& b, const KoGePoint3d& c)
{
    return (static_cast<long double>(b.x) - a.x) * (static_cast<long double>(c.y) - a.y) -
           (static_cast<long double>(b.y) - a.y) * (static_cast<long double>(c.x) - a.x);
}

} // namespace

std::set<std::pair<std::uint32_t, std::uint32_t>> lockedEdges(VelkSurfaceTinImp& tin, std::string* faults)
{
    std::set<std::pair<std::uint32_t, std::uint32_t>> edges;
    for (std::uint32_t tri = 0; tri < tin.records().triangleCount(); ++tri) {
        if (!tin.isInNetwork(tri)) continue;
        const VelkSurfaceTinTriangle t = *tin.triangleRecord(tri);
        for (std::uint32_t e = 0; e < 3; ++e) {
            if (!tin.getEdgeLockedFlag(tri, e)) continue;
            const std::uint32_t a = t.m_points[e], b = t.m_points[(e + 1) % 3];
            edges.insert({std::min(a, b), std::max(a, b)});
            const std::uint32_t nb = t.m_neighbors[e];
            if (faults && nb != kNoIndex && !tin.getEdgeLockedFlag(nb, tin.findEdgeFacingNeighbor(nb, tri)))
                *faults += "edge " + std::to_string(a) + "-" + std::to_string(b) + " is locked on one side only\n";
        }
    }
    return edges;
}

std::set<std::array<double, 4>> lockedEdgeCoordinates(VelkSurfaceTinImp& tin)
{
    std::set<std::array<double, 4>> out;
    for (const auto& [a, b] : lockedEdges(tin)) {
        KoGePoint3d p = tin.getPoint3d(a), q = tin.getPoint3d(b);
        if (std::make_pair(q.x, q.y) < std::make_pair(p.x, p.y)) std::swap(p, q);
        out.insert({p.x, p.y, q.x, q.y});
    }
    return out;
}

std::string findLockedChainFault(VelkSurfaceTinImp& tin, const KoGePoint3d& a, const KoGePoint3d& b, double tolerance)
{
    const double dx = b.x - a.x, dy = b.y - a.y, length = std::hypot(dx, dy);
    const auto along = [&](const KoGePoint3d& p) { return ((p.x - a.x) * dx + (p.y - a.y) * dy) / length; };
    const auto offLine = [&](const KoGePoint3d& p) { return std::fabs((p.x - a.x) * dy - (p.y - a.y) * dx) / length; };
    const auto near = [&](const KoGePoint3d& p, const KoGePoint3d& q) {
        return std::fabs(p.x - q.x) <= tolerance && std::fabs(p.y - q.y) <= tolerance;
    };
    std::map<std::uint32_t, std::vector<std::uint32_t>> graph;
    for (const auto& [p, q] : lockedEdges(tin)) {
        graph[p].push_back(q);
        graph[q].push_back(p);
    }
    // Start at the vertex at a; from each vertex step to a locked neighbour on the segment further
    // along it, until the vertex at b.
    std::vector<std::uint32_t> frontier;
    for (const auto& [p, nbs] : graph)
        if (near(tin.getPoint3d(p), a)) frontier.push_back(p);
    if (frontier.empty()) return "no locked edge starts at the segment's start\n";
    std::set<std::uint32_t> seen(frontier.begin(), frontier.end());
    while (!frontier.empty()) {
        const std::uint32_t p = frontier.back();
        frontier.pop_back();
        const KoGePoint3d pp = tin.getPoint3d(p);
        if (near(pp, b)) return "";
        for (const std::uint32_t q : graph[p]) {
            const KoGePoint3d qq = tin.getPoint3d(q);
            if (seen.count(q) || offLine(qq) > tolerance || along(qq) <= along(pp) || along(qq) > length + tolerance)
                continue;
            seen.insert(q);
            frontier.push_back(q);
        }
    }
    return "no chain of locked edges along the segment reaches its end\n";
}

std::set<std::array<std::uint32_t, 3>> triangleTriples(VelkSurfaceTinImp& tin)
{
    std::set<std::array<std::uint32_t, 3>> out;
    for (std::uint32_t tri = 0; tri < tin.records().triangleCount(); ++tri) {
        if (!tin.isInNetwork(tri)) continue;
        const VelkSurfaceTinTriangle t = *tin.triangleRecord(tri);
        const int k = int(std::min_element(t.m_points, t.m_points + 3) - t.m_points);
        out.insert({t.m_points[k], t.m_points[(k + 1) % 3], t.m_points[(k + 2) % 3]});
    }
    return out;
}

bool segmentCrossesTriangle(const KoGePoint3d& a, const KoGePoint3d& b, const KoGePoint3d& p0, const KoGePoint3d& p1,
                            const KoGePoint3d& p2)
{
    const KoGePoint3d p[3] = {p0, p1, p2};
    // An edge line with the whole segment on its closed outer side separates them.
    for (int e = 0; e < 3; ++e)
        if (orient(p[e], p[(e + 1) % 3], a) <= 0 && orient(p[e], p[(e + 1) % 3], b) <= 0) return false;
    // So does the segment's line with the whole triangle on one closed side.
    const long double s0 = orient(a, b, p0), s1 = orient(a, b, p1), s2 = orient(a, b, p2);
    if ((s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0)) return false;
    return true;
}

std::uint32_t dataPointsInNetwork(VelkSurfaceTinImp& tin)
{
    std::uint32_t count = 0;
    for (std::uint32_t p = 0; p < tin.records().pointCount(); ++p)
        if (tin.ownerTriangle(p) != kNoIndex && !tin.isRangePoint(p)) ++count;
    return count;
}

} // namespace velktest
