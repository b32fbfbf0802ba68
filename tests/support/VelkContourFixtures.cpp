/*
 * Builds small TINs from triangle lists, meshes and grids, runs the contour passes over them, and
 * separately works out which segments a level should have. Traced and expected segments are both
 * brought to a canonical direction and then matched one to one by compareSegmentSets. The expected
 * side reads points, neighbours and visibility from the TIN and treats flat regions apart from
 * sloping triangles. The remaining helpers collect finished polylines and measure them.
 */
#include "support/VelkContourFixtures.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <sstream>

#include "analysis/VelkSurfaceContoursParams.h"
#include "grid/VelkSurfaceGridImp.h"
#include "support/VelkFakeSurface.h"

std::unique_ptr<VelkSurfaceTinImp> buildTinFromTriangles(const std::vector<KoGePoint3d>& points,
                                                         const std::vector<std::array<std::uint32_t, 3>>& triangles)
{
    auto tin = std::make_unique<VelkSurfaceTinImp>(false);
    // Adds all points in one run and returns the index of the first, so the input's indexes are
    // shifted by it below.
    const std::uint32_t first = tin->addPoint(VelkSurfacePoint::kAddedPoint, static_cast<std::uint32_t>(points.size()));
    for (std::uint32_t k = 0; k < points.size(); ++k)
        tin->setCoordinates(first + k, points[k].x, points[k].y, points[k].z);
    const std::uint32_t t0 = tin->addTriangle(static_cast<std::uint32_t>(triangles.size()));
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> owner;
    for (std::uint32_t t = 0; t < triangles.size(); ++t) {
        const auto& v = triangles[t];
        tin->setPoints(t0 + t, first + v[0], first + v[1], first + v[2]);
        tin->triangleRecord(t0 + t)->m_flags &= ~VelkSurfaceTinTriangle::kNotInNetwork;
        // Keyed by directed edge. Two counter-clockwise triangles run along their shared edge in
        // opposite directions: (0, 1, 2) owns 1-2 and (2, 1, 3) owns 2-1, so the neighbour is
        // found by looking up the reversed edge. Triangles of mixed winding would not find each
        // other.
        for (int k = 0; k < 3; ++k) owner[{v[k], v[(k + 1) % 3]}] = t0 + t;
    }
    for (std::uint32_t t = 0; t < triangles.size(); ++t)
        for (std::uint32_t k = 0; k < 3; ++k) {
            const auto& v = triangles[t];
            const auto across = owner.find({v[(k + 1) % 3], v[k]});
            if (across != owner.end()) tin->setNeighbor(t0 + t, k, across->second);
        }
    return tin;
}

std::unique_ptr<VelkSurfaceTinImp> buildTinFromMesh(const VelkFakeMesh& mesh)
{
    auto tin = buildTinFromTriangles(mesh.points, mesh.triangles);
    // Uses the mesh's triangle number directly, which relies on the triangles of a new TIN
    // starting at index 0.
    for (std::uint32_t t = 0; t < mesh.triangles.size(); ++t)
        if (mesh.hidden[t]) tin->setDeletedFlag(t, true);
    return tin;
}

std::unique_ptr<VelkSurfaceTinImp> buildTinFromGridTriangles(VelkSurfaceGridImp& grid)
{
    struct Mesh {
        std::vector<KoGePoint3d> points;
        std::map<std::pair<double, double>, std::uint32_t> index;
        std::vector<std::array<std::uint32_t, 3>> triangles;
        std::uint32_t pointAt(const KoGePoint3d& p)
        {
            // Positions match only when x and y are exactly equal, and the first z seen at a
            // position is kept. The size is read before the push, so it is the index the new point
            // will get.
            const auto [at, added] = index.emplace(std::pair(p.x, p.y), static_cast<std::uint32_t>(points.size()));
            if (added) points.push_back(p);
            return at->second;
        }
    } mesh;
    grid.enumVisibleCellTriangles(
        [](KoArray<KoGePoint3d>& corners, void* user) {
            auto& m = *static_cast<Mesh*>(user);
            m.triangles.push_back({m.pointAt(corners[0]), m.pointAt(corners[1]), m.pointAt(corners[2])});
            return true;
        },
        &mesh);
    return buildTinFromTriangles(mesh.points, mesh.triangles);
}

VelkTestTinSurface::VelkTestTinSurface(std::unique_ptr<VelkSurfaceTinImp> tin) : VelkSurfaceTin(nullptr, nullptr, false)
{
    // After release() the unique_ptr no longer deletes the implementation; the handle holds it
    // from here on.
    setImp(tin.release());
}

std::unique_ptr<VelkSurfaceImpEnumContoursData> traceTinContours(VelkSurfaceImp& tin, double base, double interval,
                                                                 std::vector<double> specific, std::uint32_t options,
                                                                 double maximumSlope, bool storeOverAll)
{
    const VelkSurfaceContoursParams request(&tin, base, interval, 4, options, 0.0, maximumSlope,
                                            static_cast<std::uint32_t>(specific.size()), specific.data(), {}, nullptr,
                                            nullptr, {}, nullptr, nullptr);
    double zMin = 0.0, zMax = 0.0;
    tin.getElevationRange(false, zMin, zMax);
    auto data = buildEnumContoursData(request, zMin, zMax);
    if (!data) return nullptr;
    // The counting pass must come first: it finds how many segments each level gets, so that
    // storage can be reserved before the storing pass fills it.
    data->phase = VelkSurfaceImpEnumContoursData::kCountingPhase;
    tin.collectContourSegments(data.get());
    reserveContourSegments(data->levels);
    if (storeOverAll) data->spannedTriangles = VelkBitArray();
    data->phase = VelkSurfaceImpEnumContoursData::kStoringPhase;
    tin.collectContourSegmentsInLevelSpan(data.get());
    return data;
}

VelkPlanSegment canonicalSegment(const KoGePoint3d& p, const KoGePoint3d& q)
{
    // The comparison is exact, so two nearly equal segments can still come out in opposite
    // directions. That is why sameSegment tries both.
    const bool ordered = p.x < q.x || (p.x == q.x && p.y <= q.y);
    return ordered ? VelkPlanSegment{p, q} : VelkPlanSegment{q, p};
}

namespace {

// The TIN seen at one level z. Edge e runs from corner e to corner e + 1, and m_neighbors[e] is
// the triangle across it.
struct OracleTin {
    VelkSurfaceTinImp& tin;
    double z;

    // The index is tested first, so a missing neighbour is simply not visible and is never looked
    // up in the TIN.
    bool visible(std::uint32_t t) const { return t != kNoIndex && tin.isInNetwork(t) && !tin.getDeletedFlag(t); }
    KoGePoint3d corner(std::uint32_t t, std::uint32_t k) const
    {
        // The remainder lets callers pass edge + 1 for the far end of edge 2.
        return tin.getPoint3d(tin.triangleRecord(t)->m_points[k % 3]);
    }
    // There is no tolerance: a vertex lies on the level only when its z equals it exactly.
    int side(const KoGePoint3d& p) const { return p.z > z ? 1 : p.z < z ? -1 : 0; }
    bool flat(std::uint32_t t) const
    {
        return visible(t) && side(corner(t, 0)) == 0 && side(corner(t, 1)) == 0 && side(corner(t, 2)) == 0;
    }
    std::uint32_t neighbour(std::uint32_t t, std::uint32_t e) const { return tin.triangleRecord(t)->m_neighbors[e]; }
    // The z of the neighbour's vertex away from the shared edge.
    double farZ(std::uint32_t t, std::uint32_t e) const
    {
        const std::uint32_t nb = neighbour(t, e);
        const VelkSurfaceTinTriangle& n = *tin.triangleRecord(nb);
        const VelkSurfaceTinTriangle& r = *tin.triangleRecord(t);
        for (std::uint32_t v : n.m_points)
            if (v != r.m_points[e] && v != r.m_points[(e + 1) % 3]) return tin.getPoint3d(v).z;
        return z;
    }
    KoGePoint3d crossing(const KoGePoint3d& p, const KoGePoint3d& q) const
    {
        // Always interpolates from the lower end, so both triangles at an edge get the identical
        // point whichever way they run along it. The ends must lie on opposite sides of z, which
        // keeps the divisor from being zero. For z = 5 between 2 and 8, t is 0.5.
        const KoGePoint3d& lo = p.z < q.z ? p : q;
        const KoGePoint3d& hi = p.z < q.z ? q : p;
        const double t = (z - lo.z) / (hi.z - lo.z);
        return {lo.x + t * (hi.x - lo.x), lo.y + t * (hi.y - lo.y), lo.z + t * (hi.z - lo.z)};
    }
};

// The straddling crossings and the edges at z of one non-flat visible triangle.
void addTriangleSegments(const OracleTin& o, std::uint32_t t, std::vector<VelkPlanSegment>& out)
{
    KoGePoint3d p[3];
    int s[3];
    for (std::uint32_t k = 0; k < 3; ++k) {
        p[k] = o.corner(t, k);
        s[k] = o.side(p[k]);
    }
    const int zeros = (s[0] == 0) + (s[1] == 0) + (s[2] == 0);
    if (zeros == 3) return;
    // With two corners at z the edge between them is the only segment. Between visible sloping
    // triangles 4 and 7 it is written by 4 and skipped by 7.
    if (zeros == 2) {
        for (std::uint32_t e = 0; e < 3; ++e) {
            if (s[e] != 0 || s[(e + 1) % 3] != 0) continue;
            const std::uint32_t nb = o.neighbour(t, e);
            // Hidden or missing: this triangle's; flat: the region's; else once, from the lower index.
            if (!o.visible(nb) || (!o.flat(nb) && t < nb)) out.push_back(canonicalSegment(p[e], p[(e + 1) % 3]));
        }
        return;
    }
    // At most one corner is at z here. Corners at 5, 3 and 8 with z = 5 give the first corner and
    // a crossing on the opposite edge. A triangle that only touches the level with one corner
    // collects a single end and so yields no segment.
    std::vector<KoGePoint3d> ends;
    for (std::uint32_t k = 0; k < 3; ++k) {
        if (s[k] == 0) ends.push_back(p[k]);
        const std::uint32_t n = (k + 1) % 3;
        if (s[k] * s[n] < 0) ends.push_back(o.crossing(p[k], p[n]));
    }
    if (ends.size() == 2) out.push_back(canonicalSegment(ends[0], ends[1]));
}

// Finds the representative of x's group. Each step links x to its grandparent and moves there,
// which shortens later searches; the loop ends because a root is its own parent.
std::uint32_t findRoot(std::vector<std::uint32_t>& parent, std::uint32_t x)
{
    while (parent[x] != x) x = parent[x] = parent[parent[x]];
    return x;
}

// The outlines of the flat regions at z, loop by loop.
void addFlatRegionSegments(const OracleTin& o, std::vector<VelkPlanSegment>& out)
{
    struct BoundaryEdge {
        std::uint32_t tri, edge, from, to;
        bool visible;
        bool lower;
    };
    const std::uint32_t count = o.tin.records().triangleCount();
    std::vector<BoundaryEdge> edges;
    for (std::uint32_t t = 0; t < count; ++t) {
        if (!o.flat(t)) continue;
        const VelkSurfaceTinTriangle& r = *o.tin.triangleRecord(t);
        for (std::uint32_t e = 0; e < 3; ++e) {
            const std::uint32_t nb = o.neighbour(t, e);
            // An edge between two flat triangles lies inside the region and is not part of its
            // outline.
            if (o.flat(nb)) continue;
            const bool visible = o.visible(nb);
            // farZ needs an existing neighbour, so it is called only after the visibility test. A
            // visible neighbour that is not flat has its far vertex off the level, so not lower
            // means higher.
            edges.push_back({t, e, r.m_points[e], r.m_points[(e + 1) % 3], visible, visible && o.farZ(t, e) < o.z});
        }
    }
    // Loops: boundary edges joined through their vertices.
    std::vector<std::uint32_t> parent(edges.size());
    std::iota(parent.begin(), parent.end(), 0u);
    std::map<std::uint32_t, std::uint32_t> edgeAtVertex;
    // The first edge to reach a vertex is remembered and later ones at that vertex join its group.
    // Loops that touch in a single vertex are therefore judged together.
    for (std::uint32_t k = 0; k < edges.size(); ++k)
        for (const std::uint32_t v : {edges[k].from, edges[k].to}) {
            const auto [it, added] = edgeAtVertex.emplace(v, k);
            if (!added) parent[findRoot(parent, k)] = findRoot(parent, it->second);
        }
    std::map<std::uint32_t, std::vector<std::uint32_t>> loops;
    for (std::uint32_t k = 0; k < edges.size(); ++k) loops[findRoot(parent, k)].push_back(k);
    for (const auto& [root, members] : loops) {
        bool entered = false, above = false, below = false;
        for (const std::uint32_t k : members)
            if (edges[k].visible) {
                entered = true;
                (edges[k].lower ? below : above) = true;
            }
        // A loop with only hidden or missing surroundings has no traced neighbour to enter from
        // and gives no segments.
        if (!entered) continue;
        // If the visible neighbours are all above or all below, the whole loop is written. If both
        // occur, only edges towards lower, hidden or missing ground are: a flat strip at 5 between
        // ground at 8 and at 2 is drawn on the side of the 2.
        for (const std::uint32_t k : members)
            if (!edges[k].visible || above != below || edges[k].lower)
                out.push_back(
                    canonicalSegment(o.corner(edges[k].tri, edges[k].edge), o.corner(edges[k].tri, edges[k].edge + 1)));
    }
}

bool sameSegment(const VelkPlanSegment& s, const VelkPlanSegment& t, double tol)
{
    const auto near = [tol](const KoGePoint3d& p, const KoGePoint3d& q) {
        return std::fabs(p.x - q.x) <= tol && std::fabs(p.y - q.y) <= tol && std::fabs(p.z - q.z) <= tol;
    };
    return (near(s.a, t.a) && near(s.b, t.b)) || (near(s.a, t.b) && near(s.b, t.a));
}

std::string describe(const VelkPlanSegment& s)
{
    std::ostringstream text;
    // Seventeen digits identify a double uniquely, so differences too small for the default output
    // stay visible.
    text.precision(17);
    text << "(" << s.a.x << ", " << s.a.y << ", " << s.a.z << ")-(" << s.b.x << ", " << s.b.y << ", " << s.b.z << ")";
    return text.str();
}

} // namespace

std::vector<VelkPlanSegment> expectedContourSegments(VelkSurfaceTinImp& tin, double z)
{
    const OracleTin o{tin, z};
    std::vector<VelkPlanSegment> out;
    for (std::uint32_t t = 0; t < tin.records().triangleCount(); ++t)
        if (o.visible(t) && !o.flat(t)) addTriangleSegments(o, t, out);
    addFlatRegionSegments(o, out);
    return out;
}

std::string compareSegmentSets(std::vector<VelkPlanSegment> got, std::vector<VelkPlanSegment> want, double tol)
{
    std::ostringstream faults;
    std::vector<bool> matched(want.size(), false);
    for (const VelkPlanSegment& s : got) {
        bool found = false;
        // Each wanted segment can be used only once, so a segment traced twice is reported as
        // unexpected the second time.
        for (std::size_t k = 0; k < want.size() && !found; ++k)
            if (!matched[k] && sameSegment(s, want[k], tol)) matched[k] = found = true;
        if (!found) faults << "unexpected " << describe(s) << "\n";
    }
    for (std::size_t k = 0; k < want.size(); ++k)
        if (!matched[k]) faults << "missing " << describe(want[k]) << "\n";
    return faults.str();
}

std::vector<VelkPlanSegment> segmentsOfLevel(const VelkSurfaceContourLevel& level)
{
    std::vector<VelkPlanSegment> out;
    for (const VelkSurfaceContourSegment& s : level.segments) out.push_back(canonicalSegment(s.start, s.end));
    return out;
}

bool VelkContourSink::collect(const KoArray<KoGePoint3d>& polyline, bool major, bool closed, bool depression,
                              bool specific, void* sink)
{
    auto& s = *static_cast<VelkContourSink*>(sink);
    s.polylines.push_back(
        {std::vector<KoGePoint3d>(polyline.begin(), polyline.end()), major, closed, depression, specific});
    // With stopAfter = 2 the first two calls return true and the third false; the polyline of that
    // third call has already been stored.
    return s.stopAfter < 0 || static_cast<int>(s.polylines.size()) <= s.stopAfter;
}

double polylineLength(const std::vector<KoGePoint3d>& points)
{
    double length = 0.0;
    // Measures in plan, leaving z out; an empty list or a single point gives 0.
    for (std::size_t k = 1; k < points.size(); ++k)
        length += std::hypot(points[k].x - points[k - 1].x, points[k].y - points[k - 1].y);
    return length;
}

double enclosedArea(const std::vector<KoGePoint3d>& points)
{
    // Adds no closing edge itself, so the first point must be repeated at the end. The unit square
    // sums to 2 and gives area 1; the sign, which depends on direction, is dropped.
    double twice = 0.0;
    for (std::size_t k = 1; k < points.size(); ++k)
        twice += points[k - 1].x * points[k].y - points[k].x * points[k - 1].y;
    return std::fabs(twice) / 2.0;
}
