/*
 * Checks a recorded walk along a segment against a brute-force reference. The reference tests
 * every network edge against the segment with integer orientation signs and sorts the vertices and
 * crossings it finds by their position along the segment. The walk's records are first checked one
 * by one, then their inner part is matched with those events in order, and last each leg between
 * two records is checked for its triangle and border bit. Exact signs need points on the half-unit
 * grid, and an empty result means agreement.
 */
#include "support/VelkTinLineWalkOracle.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>
#include <utility>

namespace {

using Loc = VelkSurfaceTinTriangleLoc;

// Half-units: every coordinate the reference accepts is an integer here.
struct Grid {
    std::int64_t x, y;
};

// 2.5 becomes 5. Other values are rounded to the nearest half, so callers that need exactness ask
// isOnHalfGrid first.
Grid toGrid(double x, double y)
{
    return {std::llround(2.0 * x), std::llround(2.0 * y)};
}

// 0.25 doubles to 0.5, which rounding changes, so it is refused.
bool isOnHalfGrid(double x, double y)
{
    return 2.0 * x == std::round(2.0 * x) && 2.0 * y == std::round(2.0 * y);
}

// Twice the signed area of (a, b, c): exact for half-grid coordinates below 2^28.
std::int64_t orient(Grid a, Grid b, Grid c)
{
    // Positive when c lies to the left of a -> b, zero when the three are in line.
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// Positive when c lies on b's side of a. For a point in line with a and b, asking this from both
// ends tells whether it lies between them.
std::int64_t dot(Grid a, Grid b, Grid c)
{
    return (b.x - a.x) * (c.x - a.x) + (b.y - a.y) * (c.y - a.y);
}

Grid pointGrid(VelkSurfaceTinImp& tin, std::uint32_t point)
{
    const VelkSurfaceTinPoint& p = *tin.pointRecord(point);
    return toGrid(p.m_x, p.m_y);
}

// Every edge of the network once, as (lower point, higher point).
std::set<std::pair<std::uint32_t, std::uint32_t>> networkEdges(VelkSurfaceTinImp& tin)
{
    std::set<std::pair<std::uint32_t, std::uint32_t>> edges;
    for (std::uint32_t tri = 0; tri < tin.records().triangleCount(); ++tri) {
        if (!tin.isInNetwork(tri)) continue;
        const VelkSurfaceTinTriangle& t = *tin.triangleRecord(tri);
        for (int k = 0; k < 3; ++k) edges.insert(std::minmax(t.m_points[k], t.m_points[(k + 1) % 3]));
    }
    return edges;
}

// The network triangle with the half-edge u -> v (its interior on the left), kNoIndex when none.
std::uint32_t triangleWithHalfEdge(VelkSurfaceTinImp& tin, std::uint32_t u, std::uint32_t v)
{
    for (std::uint32_t tri = 0; tri < tin.records().triangleCount(); ++tri) {
        if (!tin.isInNetwork(tri)) continue;
        const VelkSurfaceTinTriangle& t = *tin.triangleRecord(tri);
        for (int k = 0; k < 3; ++k)
            if (t.m_points[k] == u && t.m_points[(k + 1) % 3] == v) return tri;
    }
    return kNoIndex;
}

// The closed plan triangle holds (x, y) within a small distance (crossing points are rounded).
bool holds(VelkSurfaceTinImp& tin, std::uint32_t tri, double x, double y)
{
    KoGePoint3d p[3];
    tin.getPoints(tri, p);
    for (int k = 0; k < 3; ++k) {
        const KoGePoint3d& s = p[k];
        const KoGePoint3d& e = p[(k + 1) % 3];
        const long double len = std::hypot((long double)(e.x - s.x), (long double)(e.y - s.y));
        // Dividing by the edge length makes this the signed distance from the edge, positive
        // inside a counter-clockwise triangle, so the tolerance is a length whatever the size of
        // the triangle.
        const long double side = ((long double)(e.x - s.x) * (y - s.y) - (long double)(e.y - s.y) * (x - s.x)) / len;
        if (side < -1e-9L) return false;
    }
    return true;
}

// The plane of the triangle at (x, y) by barycentric weights in long double.
long double planeZ(VelkSurfaceTinImp& tin, std::uint32_t tri, double x, double y)
{
    KoGePoint3d p[3];
    tin.getPoints(tri, p);
    const long double ax = p[0].x, ay = p[0].y;
    const long double bx = p[1].x - ax, by = p[1].y - ay, cx = p[2].x - ax, cy = p[2].y - ay;
    const long double px = x - ax, py = y - ay;
    const long double det = bx * cy - by * cx;
    // The first corner's weight is implied as 1 - wb - wc. In (0,0), (2,0), (0,2) the point (1,
    // 0.5) gets wb = 0.5 and wc = 0.25.
    const long double wb = (px * cy - py * cx) / det, wc = (bx * py - by * px) / det;
    return p[0].z + wb * (p[1].z - p[0].z) + wc * (p[2].z - p[0].z);
}

// The event a record stands for; a record inside a triangle stands for none.
VelkLineWalkEvent eventOf(VelkSurfaceTinImp& tin, const Loc& r)
{
    const VelkSurfaceTinTriangle& t = *tin.triangleRecord(r.m_triangle);
    // An index of 3 or more means that the record is not at a vertex, or not on an edge. The
    // parameter t is not worked out here and stays 0.
    if (r.m_vertex < 3) return {0.0, t.m_points[r.m_vertex], kNoIndex};
    if (r.m_edge < 3) {
        // Ordered low to high as in networkEdges, so that the edge reads the same from either of
        // its triangles.
        const auto e = std::minmax(t.m_points[r.m_edge], t.m_points[(r.m_edge + 1) % 3]);
        return {0.0, e.first, e.second};
    }
    return {0.0, kNoIndex, kNoIndex};
}

std::string describe(const VelkLineWalkEvent& e)
{
    std::ostringstream s;
    if (e.other == kNoIndex)
        s << "vertex " << e.point;
    else
        s << "edge " << e.point << "-" << e.other;
    return s.str();
}

// The network edge whose closed segment holds both grid positions (distinct), if any.
bool edgeHolding(VelkSurfaceTinImp& tin, const std::set<std::pair<std::uint32_t, std::uint32_t>>& edges, Grid p, Grid q,
                 std::uint32_t& u, std::uint32_t& v)
{
    // Edges of a sound network meet only at their ends, so two distinct positions fit on one edge
    // at most and the first hit is enough.
    for (const auto& [s, e] : edges) {
        const Grid gs = pointGrid(tin, s), ge = pointGrid(tin, e);
        const auto onSegment = [&](Grid g) {
            return orient(gs, ge, g) == 0 && dot(gs, ge, g) >= 0 && dot(ge, gs, g) >= 0;
        };
        if (onSegment(p) && onSegment(q)) {
            // Oriented like the leg p -> q.
            const bool forward = dot(gs, ge, q) > dot(gs, ge, p);
            u = forward ? s : e;
            v = forward ? e : s;
            return true;
        }
    }
    return false;
}

std::string checkRecord(VelkSurfaceTinImp& tin, const Loc& r)
{
    // Has to come first, since every later check reads the triangle's record.
    if (r.m_triangle >= tin.records().triangleCount() || !tin.isInNetwork(r.m_triangle))
        return "a record without a triangle of the network";
    if (r.m_vertex < 3 && r.m_edge < 3) return "a record both at a vertex and on an edge";
    if (!holds(tin, r.m_triangle, r.m_x, r.m_y)) return "a record outside its triangle";
    const long double z = planeZ(tin, r.m_triangle, r.m_x, r.m_y);
    // The tolerance is absolute up to a height of 1 and relative above it: at z = 5000 it is 5e-6.
    if (std::fabs((long double)r.m_z - z) > 1e-9L * std::max(1.0L, std::fabs(z))) return "z off the plane";
    if (r.m_vertex < 3) {
        // Compared without tolerance, because a vertex position is to be copied, not computed.
        const KoGePoint3d v = tin.getPoint3d(tin.triangleRecord(r.m_triangle)->m_points[r.m_vertex]);
        if (v.x != r.m_x || v.y != r.m_y) return "a vertex record off its vertex";
    }
    return {};
}

} // namespace

// The events strictly between a and b, in walking order. When a equals b every orientation and dot
// product is zero, so no event arises and nothing is divided by the zero length.
std::vector<VelkLineWalkEvent> expectedLineWalkEvents(VelkSurfaceTinImp& tin, const KoGePoint3d& a,
                                                      const KoGePoint3d& b)
{
    const Grid ga = toGrid(a.x, a.y), gb = toGrid(b.x, b.y);
    const double length2 = double(dot(ga, gb, gb));
    std::vector<VelkLineWalkEvent> events;
    std::set<std::uint32_t> vertices;
    for (const auto& [s, e] : networkEdges(tin)) {
        const Grid gs = pointGrid(tin, s), ge = pointGrid(tin, e);
        for (const std::uint32_t v : {s, e}) {
            const Grid g = pointGrid(tin, v);
            // Strict signs leave out the segment's own ends. The insert comes last so that only
            // vertices on the segment are remembered, and a vertex met through several edges gives
            // one event.
            if (orient(ga, gb, g) == 0 && dot(ga, gb, g) > 0 && dot(gb, ga, g) > 0 && vertices.insert(v).second)
                events.push_back({double(dot(ga, gb, g)) / length2, v, kNoIndex});
        }
        const std::int64_t os = orient(ga, gb, gs), oe = orient(ga, gb, ge);
        const std::int64_t oa = orient(gs, ge, ga), ob = orient(gs, ge, gb);
        // Both pairs must lie strictly on opposite sides. An edge that merely touches the line
        // with an end has a zero here and is left to the vertex event.
        if (((os < 0 && oe > 0) || (os > 0 && oe < 0)) && ((oa < 0 && ob > 0) || (oa > 0 && ob < 0)))
            events.push_back({double((long double)oa / (long double)(oa - ob)), s, e});
    }
    std::sort(events.begin(), events.end(), [](const auto& l, const auto& r) { return l.t < r.t; });
    return events;
}

// Returns the first fault found. The order matters: the event and leg checks look up triangles by
// the records' indices, which the record check has to confirm beforehand.
std::string checkLineWalk(VelkSurfaceTinImp& tin, const KoGePoint3d& a, const KoGePoint3d& b,
                          const std::vector<VelkSurfaceTinTriangleLoc>& records, const VelkBitArray& flags)
{
    if (!isOnHalfGrid(a.x, a.y) || !isOnHalfGrid(b.x, b.y)) return "segment ends off the half grid";
    if (records.empty()) return "no records";
    const auto at = [&](std::size_t k) {
        std::ostringstream s;
        s << "record " << k << " of " << records.size() << " (" << records[k].m_x << ", " << records[k].m_y << "): ";
        return s.str();
    };
    for (std::size_t k = 0; k < records.size(); ++k)
        if (std::string fault = checkRecord(tin, records[k]); !fault.empty()) return at(k) + fault;
    const Loc& first = records.front();
    const Loc& last = records.back();
    if (first.m_x != a.x || first.m_y != a.y) return at(0) + "the start is not at a";
    if (last.m_x != b.x || last.m_y != b.y) return at(records.size() - 1) + "the end is not at b";
    if (records.size() == 1 && (a.x != b.x || a.y != b.y)) return "one record for a segment of length";

    const std::vector<VelkLineWalkEvent> want = expectedLineWalkEvents(tin, a, b);
    // The first and last records are the segment's ends and stand for no event; a single record
    // leaves none between.
    const std::size_t inner = records.size() >= 2 ? records.size() - 2 : 0;
    // Running to the longer of the two lists catches both a missing event and a surplus record.
    for (std::size_t k = 0; k < std::max(inner, want.size()); ++k) {
        if (k >= inner) return "missing " + describe(want[k]);
        const VelkLineWalkEvent got = eventOf(tin, records[k + 1]);
        if (k >= want.size()) return at(k + 1) + "unexpected " + describe(got);
        if (!(got == want[k])) return at(k + 1) + describe(got) + " where " + describe(want[k]) + " belongs";
    }

    const auto edges = networkEdges(tin);
    // Bit k describes the leg that ends at record k, so bit 0 has no leg to describe.
    if (flags.size() < records.size() || flags.test(0)) return "the start bit is set or bits are missing";
    for (std::size_t k = 1; k < records.size(); ++k) {
        const Loc& from = records[k - 1];
        const Loc& to = records[k];
        // A triangle is convex, so when it holds both records it holds the whole leg between them.
        if (!holds(tin, to.m_triangle, from.m_x, from.m_y)) return at(k) + "shares no triangle with the record before";
        std::uint32_t u = kNoIndex, v = kNoIndex;
        // A leg along an edge runs between vertices or segment ends, which lie on the half grid.
        // Other crossing points are rounded and cannot be tested exactly, so their legs count as
        // off an edge. Legs without length are left out because edgeHolding needs two distinct
        // positions.
        const bool exact = isOnHalfGrid(from.m_x, from.m_y) && isOnHalfGrid(to.m_x, to.m_y);
        const bool along = exact && (from.m_x != to.m_x || from.m_y != to.m_y) &&
                           edgeHolding(tin, edges, toGrid(from.m_x, from.m_y), toGrid(to.m_x, to.m_y), u, v);
        if (!along) {
            if (flags.test(k)) return at(k) + "border bit set off an edge";
            continue;
        }
        // u -> v points the same way as the leg, so the triangle with that half-edge lies on its
        // left and the one with the reverse on its right.
        const std::uint32_t left = triangleWithHalfEdge(tin, u, v);
        const std::uint32_t right = triangleWithHalfEdge(tin, v, u);
        // The bit must be set exactly when the network has no triangle on the left; the record
        // then has to name the right-hand triangle instead.
        if (flags.test(k) != (left == kNoIndex)) return at(k) + "border bit wrong along an edge";
        if (to.m_triangle != (left != kNoIndex ? left : right))
            return at(k) + "a leg along an edge ends outside the triangle on its left";
    }
    return {};
}
