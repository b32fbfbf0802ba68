/*
 * Judges breakline work by rereading the TIN's records from scratch. lockedEdges walks the network
 * triangles and feeds the coordinate form, the chain oracle and the fault report. The oracle
 * builds its graph once, so later lock changes go unseen, yet it still reads positions from the
 * TIN, which must outlive it. Faults come back as text, empty when none is found.
 */
#include "VelkTinBreaklineOracle.h"

#include "VelkTinFixtures.h"

#include <algorithm>
#include <cmath>

namespace velktest {

namespace {

// Twice the signed plan area of a, b, c, positive when c lies left of a -> b. Casting the first
// operand makes each subtraction run in long double, not just the products.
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
            // Edge e runs from corner e to the next, so e = 2 joins corners 2 and 0. Both sides of
            // an edge give the same ordered pair, which the set keeps once.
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
        // Orders the ends by x, then y, since point numbers may rank them differently in another
        // TIN.
        if (std::make_pair(q.x, q.y) < std::make_pair(p.x, p.y)) std::swap(p, q);
        out.insert({p.x, p.y, q.x, q.y});
    }
    return out;
}

LockedChainOracle::LockedChainOracle(VelkSurfaceTinImp& tin, double tolerance) : m_tin(tin), m_tolerance(tolerance)
{
    for (const auto& [p, q] : lockedEdges(tin)) {
        m_graph[p].push_back(q);
        m_graph[q].push_back(p);
    }
    for (const auto& [p, nbs] : m_graph) {
        const KoGePoint3d at = tin.getPoint3d(p);
        m_byX.push_back({at.x, at.y, p});
    }
    std::sort(m_byX.begin(), m_byX.end());
}

std::vector<std::uint32_t> LockedChainOracle::verticesNear(const KoGePoint3d& at) const
{
    std::vector<std::uint32_t> out;
    // Vertices compare by x alone, so the 0.0 and the 0 are fillers. The scan covers a closed
    // square reaching one tolerance each way.
    auto it = std::lower_bound(m_byX.begin(), m_byX.end(), Vertex{at.x - m_tolerance, 0.0, 0});
    for (; it != m_byX.end() && it->x <= at.x + m_tolerance; ++it)
        if (std::fabs(it->y - at.y) <= m_tolerance) out.push_back(it->point);
    return out;
}

std::string LockedChainOracle::faultOf(const KoGePoint3d& a, const KoGePoint3d& b) const
{
    const double dx = b.x - a.x, dy = b.y - a.y, length = std::hypot(dx, dy);
    const auto along = [&](const KoGePoint3d& p) { return ((p.x - a.x) * dx + (p.y - a.y) * dy) / length; };
    const auto offLine = [&](const KoGePoint3d& p) { return std::fabs((p.x - a.x) * dy - (p.y - a.y) * dx) / length; };
    // From a vertex at a, step to locked neighbours on the segment further along it, until b.
    std::vector<std::uint32_t> frontier = verticesNear(a);
    if (frontier.empty()) return "no locked edge starts at the segment's start\n";
    const std::vector<std::uint32_t> ends = verticesNear(b);
    std::set<std::uint32_t> seen(frontier.begin(), frontier.end());
    while (!frontier.empty()) {
        const std::uint32_t p = frontier.back();
        frontier.pop_back();
        // When a equals b the first vertex already matches here, before along or offLine could
        // divide by a zero length.
        if (std::find(ends.begin(), ends.end(), p) != ends.end()) return "";
        const KoGePoint3d pp = m_tin.getPoint3d(p);
        const auto nbs = m_graph.find(p);
        if (nbs == m_graph.end()) continue;
        for (const std::uint32_t q : nbs->second) {
            const KoGePoint3d qq = m_tin.getPoint3d(q);
            // Progress must be strict: on the way from (0, 0) to (10, 0), a walk standing at (4,
            // 0) refuses a neighbour at (3, 0).
            if (seen.count(q) || offLine(qq) > m_tolerance || along(qq) <= along(pp) ||
                along(qq) > length + m_tolerance)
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
        // Rotating instead of sorting keeps the turning direction: (7, 3, 5) becomes (3, 5, 7),
        // while (3, 7, 5) stays distinct.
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
    // For the triangle (0, 0), (4, 0), (0, 4) and the segment (-1, 1) to (5, 1) the values are -6,
    // -6 and 18; the signs differ, so it crosses. The segment (1, 0) to (3, 0) only runs along an
    // edge and was refused in the loop above.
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

std::string findBreaklineTinFaults(VelkSurfaceTinImp& tin)
{
    std::string faults = checkTinTopology(tin);
    if (!tin.validate(nullptr)) faults += "the TIN does not validate\n";
    lockedEdges(tin, &faults);
    // Euler's relation gives 2 (N + 4) - 2 - 4 = 2 N + 2 triangles for N points inside a
    // four-cornered hull, so 10 data points need 22.
    const std::uint32_t inUse = tin.getNumberOfTriangles(), expected = 2 * dataPointsInNetwork(tin) + 2;
    if (inUse != expected)
        faults += std::to_string(inUse) + " triangles in use, not " + std::to_string(expected) + "\n";
    return faults;
}

} // namespace velktest
