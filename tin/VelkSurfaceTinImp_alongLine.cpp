// Reports built on the line walk: the points along a segment with their codes, the same along a
// polyline, and the surface slots that hand out those points or the visible runs between them.
#include <cmath>
#include <vector>

#include "VelkSurfaceTolerances.h"
#include "platform/geometry/KoGeLineSeg3d.h"
#include "tin/VelkSurfaceTinImp.h"
#include "tin/VelkSurfaceTinTriangleLoc.h"

namespace {

using Loc = VelkSurfaceTinTriangleLoc;
using Code = VelkSurface::EnumPointsAlongPolylinePointCode;
using Position = VelkSurfaceTinImp::Position;
using Edge = VelkSurfaceTinImp::Edge;

bool withinSnap(double ax, double ay, double bx, double by)
{
    const double m = VelkSurfaceTolerances::getPointLiesOnPoint();
    return std::fabs(ax - bx) <= m && std::fabs(ay - by) <= m;
}

Code codeOf(Code offSurface, bool visible)
{
    return static_cast<Code>(visible ? offSurface * 2 : offSurface);
}

// The walk's records as points: the segment's start first when the walk starts elsewhere (it was
// clipped to the range box), the segment's end last likewise. Only the point at the segment's end
// carries an end code; a walk of one record (the end at the start) reports it as start and end.
bool reportRecords(VelkSurfaceTinImp& tin, const KoGeLineSeg3d& segment, const std::vector<Loc>& records,
                   const VelkBitArray& flags, VelkSurfaceTinImp::LinePointCallback callback, void* user)
{
    const KoGePoint3d& from = segment.startPoint();
    const KoGePoint3d& to = segment.endPoint();
    const Loc& first = records.front();
    const Loc& last = records.back();
    const bool startApart = !withinSnap(first.m_x, first.m_y, from.x, from.y);
    const bool endApart = !withinSnap(to.x, to.y, last.m_x, last.m_y);
    bool reported = false;
    if (startApart) {
        if (!callback(from, VelkSurface::kStartPointOffSurface, user, kNoIndex, false, VelkSurfaceTin::kNoTrianglePoint,
                      VelkSurfaceTin::kNoTriangleEdge))
            return false;
        reported = true;
    }
    for (std::size_t k = 0; k < records.size(); ++k) {
        const Loc& r = records[k];
        const bool visible = !tin.getDeletedFlag(r.m_triangle);
        const bool bit = k < flags.size() && flags.test(k);
        const auto report = [&](Code offSurface) {
            return callback(KoGePoint3d(r.m_x, r.m_y, r.m_z), codeOf(offSurface, visible), user, r.m_triangle, bit,
                            r.m_vertex, r.m_edge);
        };
        const bool closes = k + 1 == records.size() && !endApart;
        if (!reported || !closes) {
            if (!report(reported ? VelkSurface::kInteriorPointOffSurface : VelkSurface::kStartPointOffSurface))
                return false;
            reported = true;
        }
        if (closes && !report(VelkSurface::kEndPointOffSurface)) return false;
    }
    return !endApart || callback(to, VelkSurface::kEndPointOffSurface, user, kNoIndex, false,
                                 VelkSurfaceTin::kNoTrianglePoint, VelkSurfaceTin::kNoTriangleEdge);
}

// Turns the codes of each segment's report into the polyline's: only its first point starts it,
// only the end of its last segment ends it, and each joint comes once.
struct PolylineAdapter {
    VelkSurfaceTinImp::LinePointCallback callback;
    void* user;
    KoGePoint3d lastPoint;
    bool first = true;
    bool lastSegment = false;
    KoGePoint3d previous;
};

bool polylinePointCallback(const KoGePoint3d& point, Code code, void* data, std::uint32_t tri, bool borderLeg,
                           Position vertex, Edge edge)
{
    auto& a = *static_cast<PolylineAdapter*>(data);
    Code out = code;
    bool pass = true;
    if (a.first) {
        a.first = false;
    } else if (code == VelkSurface::kStartPointOffSurface || code == VelkSurface::kStartPointOnSurface) {
        pass = !point.isEqualTo(a.previous);
        out = static_cast<Code>(code * 4);
    } else if (code == VelkSurface::kEndPointOffSurface || code == VelkSurface::kEndPointOnSurface) {
        // A joint reached again by a segment of no length is not reported twice; the polyline's
        // end is always reported.
        pass = a.lastSegment || !point.isEqualTo(a.previous);
        if (!a.lastSegment || !withinSnap(point.x, point.y, a.lastPoint.x, a.lastPoint.y))
            out = static_cast<Code>(code / 4);
    }
    a.previous = point;
    return !pass || a.callback(point, out, a.user, tri, borderLeg, vertex, edge);
}

// The polyline without consecutive repeats; a polyline of one repeated point stays one segment.
std::vector<KoGePoint3d> distinctVertices(const std::vector<KoGePoint3d>& points)
{
    std::vector<KoGePoint3d> out;
    out.reserve(points.size());
    for (const KoGePoint3d& p : points)
        if (out.empty() || !p.isEqualTo(out.back())) out.push_back(p);
    if (out.size() == 1) out.push_back(out.front());
    return out;
}

bool forwardPointAlongLine(const KoGePoint3d& point, Code code, void* data, std::uint32_t, bool, Position, Edge)
{
    const auto& host = *static_cast<std::pair<VelkSurface::PointAlongLineCallback, void*>*>(data);
    return host.first(point, code, host.second);
}

// Collects maximal runs of points on visible parts of the surface and hands each run of two or
// more points to the host.
struct VisibleRuns {
    VelkSurfaceTinImp* tin;
    VelkSurface::PointsAlongSegmentCallback callback;
    void* user;
    KoGeLineSeg3d segment;
    KoArray<KoGePoint3d> run;
    std::uint32_t lastTri = kNoIndex;
    Position lastVertex = VelkSurfaceTin::kNoTrianglePoint;
    Edge lastEdge = VelkSurfaceTin::kNoTriangleEdge;
    bool result = true;

    void flush()
    {
        if (run.length() >= 2) result = callback(run, segment, user);
        run.setLength(0);
    }
    void breakRun()
    {
        flush();
        lastTri = kNoIndex;
    }
    void append(const KoGePoint3d& p, std::uint32_t tri, Position vertex, Edge edge)
    {
        run.append(p);
        lastTri = tri, lastVertex = vertex, lastEdge = edge;
    }
    // The last run point and (tri, vertex, edge) lie on one edge with a visible side.
    bool joinedOverVisibleEdge(std::uint32_t tri, Position vertex, Edge edge)
    {
        std::uint32_t common = kNoIndex;
        Edge commonEdge = VelkSurfaceTin::kNoTriangleEdge;
        if (!tin->findEdgeJoiningLocations(lastTri, lastVertex, lastEdge, tri, vertex, edge, &common, &commonEdge))
            return false;
        if (!tin->getDeletedFlag(common)) return true;
        const std::uint32_t nb = tin->getNeighborTriangleFromEdge(common, commonEdge);
        return nb != kNoIndex && !tin->getDeletedFlag(nb);
    }
};

// A point on a hidden triangle counts through the visible triangle beside its edge or around its
// vertex; kNoIndex when there is none.
std::uint32_t visibleCandidate(VelkSurfaceTinImp& tin, std::uint32_t tri, Position& vertex, Edge& edge)
{
    std::uint32_t candidate = kNoIndex;
    if (edge < 3) {
        candidate = tin.getNeighborTriangleFromEdge(tri, edge);
        if (candidate != kNoIndex) edge = tin.findEdgeFacingNeighbor(candidate, tri);
    } else if (vertex < 3) {
        tin.findVisibleTriangleAtVertex(vertex, tri, &candidate, &vertex);
    }
    return candidate != kNoIndex && !tin.getDeletedFlag(candidate) ? candidate : kNoIndex;
}

bool visibleRunPointCallback(const KoGePoint3d& point, Code code, void* data, std::uint32_t tri, bool, Position vertex,
                             Edge edge)
{
    auto& runs = *static_cast<VisibleRuns*>(data);
    if (tri == kNoIndex) {
        runs.breakRun();
    } else if (!runs.tin->getDeletedFlag(tri)) {
        runs.append(point, tri, vertex, edge);
    } else if (const std::uint32_t candidate = visibleCandidate(*runs.tin, tri, vertex, edge); candidate == kNoIndex) {
        runs.breakRun();
    } else {
        if (runs.lastTri != kNoIndex && !runs.joinedOverVisibleEdge(candidate, vertex, edge)) runs.flush();
        runs.append(point, candidate, vertex, edge);
    }
    const bool end = code == VelkSurface::kEndPointOffSurface || code == VelkSurface::kEndPointOnSurface;
    if (end && runs.result && runs.run.length() >= 2) runs.result = runs.callback(runs.run, runs.segment, runs.user);
    return runs.result;
}

} // namespace

bool VelkSurfaceTinImp::enumPointsAlongLine(const KoGeLineSeg3d& segment, LinePointCallback callback, void* user,
                                            std::uint32_t startHintPoint, std::uint32_t endHintPoint,
                                            VelkSurfaceFindPointsAlongLineCallback* walkCallback)
{
    if (!callback && !walkCallback) return true;
    std::vector<Loc> records;
    VelkBitArray flags;
    const auto st =
        findPointsAlongLine(segment, &records, &flags, startHintPoint, endHintPoint, walkCallback, true, false);
    if (!callback)
        return st == VelkSurfaceStatus::kOk || st == VelkSurfaceStatus::kInterrupted ||
               st == VelkSurfaceStatus::kNoOverlap;
    switch (st) {
    case VelkSurfaceStatus::kNoOverlap:
        return callback(segment.startPoint(), VelkSurface::kStartPointOffSurface, user, kNoIndex, false,
                        VelkSurfaceTin::kNoTrianglePoint, VelkSurfaceTin::kNoTriangleEdge) &&
               callback(segment.endPoint(), VelkSurface::kEndPointOffSurface, user, kNoIndex, false,
                        VelkSurfaceTin::kNoTrianglePoint, VelkSurfaceTin::kNoTriangleEdge);
    case VelkSurfaceStatus::kInterrupted:
        return true;
    case VelkSurfaceStatus::kOk:
        return reportRecords(*this, segment, records, flags, callback, user);
    default:
        return false;
    }
}

bool VelkSurfaceTinImp::enumPointsAlongPolyline(const std::vector<KoGePoint3d>* points, LinePointCallback callback,
                                                void* user)
{
    if (!callback || !points || points->size() < 2) return true;
    const std::vector<KoGePoint3d> vertices = distinctVertices(*points);
    PolylineAdapter adapter{callback, user, points->back(), true, false, KoGePoint3d()};
    for (std::size_t k = 1; k < vertices.size(); ++k) {
        adapter.lastSegment = k + 1 == vertices.size();
        if (!enumPointsAlongLine(KoGeLineSeg3d(vertices[k - 1], vertices[k]), polylinePointCallback, &adapter, kNoIndex,
                                 kNoIndex, nullptr))
            return false;
    }
    return true;
}

bool VelkSurfaceTinImp::enumPointsAlongLine(const KoGePoint3d& from, const KoGePoint3d& to,
                                            VelkSurface::PointAlongLineCallback callback, void* data)
{
    if (!callback) return true;
    const std::vector<KoGePoint3d> line{from, to};
    std::pair<VelkSurface::PointAlongLineCallback, void*> host{callback, data};
    return enumPointsAlongPolyline(&line, forwardPointAlongLine, &host);
}

bool VelkSurfaceTinImp::enumPointsAlongLine(const KoGeLineSeg3d& line, VelkSurface::PointsAlongSegmentCallback callback,
                                            void* data)
{
    if (!callback) return true;
    VisibleRuns runs{
        this, callback, data, line, {}, kNoIndex, VelkSurfaceTin::kNoTrianglePoint, VelkSurfaceTin::kNoTriangleEdge,
        true};
    return enumPointsAlongLine(line, visibleRunPointCallback, &runs, kNoIndex, kNoIndex, nullptr);
}
