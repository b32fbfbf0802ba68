// The line walk: follows a plan segment across the network and records, in order, its start,
// every vertex it passes, every edge it crosses and its end. Sides are decided by plain cross
// products against exactly 0.0; the only tolerances are the snap of a crossing onto a vertex
// within m_pointLiesOnPoint and the angular tolerance of the retry.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <typeinfo>

#include "VelkSurfaceTolerances.h"
#include "platform/geometry/KoGeLineSeg3d.h"
#include "platform/geometry/KoGePoint2d.h"
#include "platform/math/VelkGeUtils.h"
#include "platform/utility/VelkDebuggerPrintf.h"
#include "tin/VelkSurfaceFindPointsAlongLineCallback.h"
#include "tin/VelkSurfaceTinImp.h"
#include "tin/VelkSurfaceTinTriangleLoc.h"
#include "tin/VelkSurfaceTinTriangleServices.h"
#include "tin/VelkTinPlane.h"

bool VelkSurfaceFindPointsAlongLineCallback::acceptPoint(std::uint32_t, bool)
{
    return true;
}

bool VelkSurfaceFindPointsAlongLineCallback::stopToSearch(const VelkSurfaceTinTriangleLoc&)
{
    return false;
}

namespace {

using Loc = VelkSurfaceTinTriangleLoc;
using Status = VelkSurfaceStatus::Status;

// A crossing step that fails, or lands outside the crossing box, is tried once more with this
// angular tolerance: a leg from an edge this nearly aimed at the far vertex goes through it.
constexpr double kRetryAngularTolerance = 0.001;
// The range box is shrunk by this much on request, keeping walks off the range triangles' edges.
constexpr double kRangeShrink = 5.0;

// The vertex after and the one before vertex k (the end and the start of edge k + 1 and k - 1).
constexpr std::uint32_t kNext[3] = {1, 2, 0};
constexpr std::uint32_t kPrevious[3] = {2, 0, 1};

// The clipped segment's box widened by 1.0: a crossing outside it means a bad triangle.
struct CrossingBox {
    double minX, minY, maxX, maxY;
    bool holds(double x, double y) const { return x >= minX && x <= maxX && y >= minY && y <= maxY; }
};

// The choice of one step: the triangle to cross next, whether the leg runs along one of its edges,
// and whether that edge is on the border with no triangle on the leg's left.
struct StepState {
    std::uint32_t next = kNoIndex;
    bool alongEdge = false;
    bool atBorder = false;
};

// Where a leg leaves a triangle: through one of its vertices or across one of its edges.
struct Exit {
    std::uint32_t vertex = 3;
    std::uint32_t edge = 3;
};

// From inside a triangle along u: c[k] > 0 when vertex k lies left of u, compared with 0.0 exactly.
[[gnu::always_inline]] inline Exit exitFromInside(const double c[3])
{
    if (c[0] == 0.0) return c[2] < 0.0 ? Exit{0, 3} : Exit{3, 1};
    if (c[1] == 0.0) return c[0] >= 0.0 ? Exit{3, 2} : Exit{1, 3};
    if (c[2] == 0.0) return c[1] < 0.0 ? Exit{2, 3} : Exit{3, 0};
    if (c[0] >= 0.0) return Exit{3, c[2] < 0.0 ? 2u : 1u};
    return Exit{3, c[1] < 0.0 ? 1u : 0u};
}

// Where the plan line through (ax, ay) and (bx, by) meets the line through s and e: the line
// intersection of the geometry library with its point tolerance (shortest) and a vector tolerance
// of 0, so that only a direction of no length or exactly parallel lines fail. It runs once per
// crossing, so it is written out without the library's square roots.
bool intersectPlanLines(double ax, double ay, double bx, double by, const VelkSurfaceTinPoint& s,
                        const VelkSurfaceTinPoint& e, double shortest, KoGePoint2d& x)
{
    const double dx = bx - ax, dy = by - ay, fx = e.m_x - s.m_x, fy = e.m_y - s.m_y;
    if (dx * dx + dy * dy <= shortest * shortest || fx * fx + fy * fy <= shortest * shortest) return false;
    const double denominator = dx * fy - dy * fx;
    if (denominator == 0.0) return false;
    const double t = ((s.m_x - ax) * fy - (s.m_y - ay) * fx) / denominator;
    x.set(ax + dx * t, ay + dy * t);
    return true;
}

class LineWalk {
public:
    LineWalk(VelkSurfaceTinImp& tin, VelkSurfaceFindPointsAlongLineCallback* callback, const Loc& end)
        : m_tin(tin), m_callback(callback), m_end(end), m_snap(VelkSurfaceTolerances::getPointLiesOnPoint()),
          m_verticalFace(VelkSurfaceTolerances::getTriangleFaceIsVertical()),
          m_equalPoint(KoGeContext::gTol.equalPoint())
    {
        lookUpRecords();
    }

    Status run(std::vector<Loc>& records, VelkBitArray* flags, const CrossingBox& box, std::uint64_t recordLimit);

private:
    // Every step reads several records: they are indexed in place, looked up again after each call
    // to the host, which may edit the TIN.
    void lookUpRecords()
    {
        m_triangles = m_tin.records().trianglesInUse();
        m_points = m_tin.records().pointsInUse();
    }
    const VelkSurfaceTinTriangle& triangle(std::uint32_t index) const { return m_triangles[index]; }
    const VelkSurfaceTinPoint& point(std::uint32_t index) const { return m_points[index]; }
    void append(std::vector<Loc>& records, VelkBitArray* flags, const Loc& record, bool bit);
    // Whether the record can be expressed in the end's triangle: the test of moveToTriangle, read
    // straight from the records since it runs at every step.
    bool inEndTriangle(const Loc& r) const
    {
        if (r.m_triangle == m_end.m_triangle) return true;
        const VelkSurfaceTinTriangle& t = triangle(r.m_triangle);
        if (r.m_edge < 3) return t.m_neighbors[r.m_edge] == m_end.m_triangle;
        if (r.m_vertex >= 3) return false;
        return triangle(m_end.m_triangle).findPointIndexFromPoint(t.m_points[r.m_vertex]) < 3;
    }
    // r.moveToTriangle(m_end.m_triangle) for a record inEndTriangle holds, read straight from the
    // records: both triangles are the walk's, with records.
    bool moveIntoEndTriangle(Loc& r) const
    {
        const std::uint32_t end = m_end.m_triangle;
        if (r.m_triangle == end) return true;
        const VelkSurfaceTinTriangle& e = triangle(end);
        if (r.m_edge < 3) {
            const std::uint32_t facing = e.findEdgeFacingNeighbor(r.m_triangle);
            if (facing >= 3) return false;
            r.m_edge = static_cast<Loc::Edge>(facing);
        } else {
            const std::uint32_t at = e.findPointIndexFromPoint(triangle(r.m_triangle).m_points[r.m_vertex]);
            if (at >= 3) return false;
            r.m_vertex = static_cast<Loc::Position>(at);
        }
        r.m_triangle = end;
        return true;
    }
    bool plainStep(std::vector<Loc>& records, VelkBitArray* flags, const CrossingBox& box);
    bool plainStepFromInside(std::vector<Loc>& records, VelkBitArray* flags, const CrossingBox& box);
    bool crossPlainly(std::vector<Loc>& records, VelkBitArray* flags, const CrossingBox& box, std::uint32_t tri,
                      std::uint32_t j);
    // m_end.isSameLocation(r), whose answer is known when the end lies inside a triangle other than
    // r's: such an end cannot be expressed in r's triangle.
    bool isEnd(const Loc& r) const
    {
        if (r.m_triangle != m_end.m_triangle && m_end.m_vertex >= 3 && m_end.m_edge >= 3) return false;
        return m_end.isSameLocation(r);
    }
    bool generalStep(const Loc& last, bool firstStep, const CrossingBox& box, Loc& exit, bool& bit);
    bool chooseNext(const Loc& from, bool firstStep, StepState& step);
    bool chooseBesideEdge(const Loc& from, bool firstStep, double dx, double dy, StepState& step);
    bool findNextCrossing(const Loc& from, StepState& step, double angularTolerance, Loc& exit);
    std::uint32_t edgeToLeaveBy(const Loc& from, std::uint32_t edgeOfFrom, const KoGeVector2d& u, StepState& step,
                                double angularTolerance, Loc& exit);
    bool crossEdge(const Loc& from, std::uint32_t edgeOfFrom, std::uint32_t edge, StepState& step, Loc& exit);
    bool accepts(std::uint32_t vertexPoint, bool endVertex)
    {
        if (!m_callback) return true;
        const bool accepted = m_callback->acceptPoint(vertexPoint, endVertex);
        lookUpRecords();
        return accepted;
    }
    bool stops(const Loc& record)
    {
        if (!m_callback) return false;
        const bool stop = m_callback->stopToSearch(record);
        lookUpRecords();
        return stop;
    }
    void atVertex(std::uint32_t tri, std::uint32_t position, Loc& exit);
    // The next step reads the far vertex of the triangle ahead and then one of its two other
    // neighbours: all three are fetched now, a step early.
    void fetchAhead(std::uint32_t ahead, std::uint32_t from)
    {
        const VelkSurfaceTinTriangle& a = triangle(ahead);
        const std::uint32_t facing = a.findEdgeFacingNeighbor(from);
        if (facing >= 3) return;
        __builtin_prefetch(&point(a.m_points[kPrevious[facing]]));
        for (const std::uint32_t k : {kNext[facing], kPrevious[facing]})
            if (a.m_neighbors[k] != kNoIndex) __builtin_prefetch(&triangle(a.m_neighbors[k]));
    }
    // The far vertex is the target: 2d equality within the default point tolerance, squared.
    bool isTarget(const VelkSurfaceTinPoint& far) const
    {
        const double dx = m_end.m_x - far.m_x, dy = m_end.m_y - far.m_y;
        return dx * dx + dy * dy <= m_equalPoint * m_equalPoint;
    }
    // The crossing lies within the snap square of the vertex.
    bool snapsTo(const VelkSurfaceTinPoint& vertex, const KoGePoint2d& x) const
    {
        return std::fabs(vertex.m_x - x.x) <= m_snap && std::fabs(vertex.m_y - x.y) <= m_snap;
    }
    // The elevation of a crossing of edge s-e of tri, whose third vertex is o.
    double crossingElevation(const KoGePoint2d& x, const VelkSurfaceTinPoint& s, const VelkSurfaceTinPoint& e,
                             const VelkSurfaceTinPoint& o, std::uint32_t tri)
    {
        double z;
        if (!VelkTinPlane::elevationAt(x.x, x.y, KoGePoint3d(s), KoGePoint3d(e), KoGePoint3d(o), m_verticalFace, z))
            z = verticalFaceElevation(x, tri);
        return z;
    }
    // A vertical face has no plane elevation; kept out of the crossing step, which it rarely meets.
    [[gnu::noinline, gnu::cold]] double verticalFaceElevation(const KoGePoint2d& at, std::uint32_t tri)
    {
        KoGePoint3d p[3];
        m_tin.getPoints(tri, p);
        return m_tin.findElevationAtXYOnPlane(at.x, at.y, tri, p[0], p[1], p[2]);
    }
    bool placeEnd(const Loc& r, Loc& end);

    VelkSurfaceTinImp& m_tin;
    VelkSurfaceFindPointsAlongLineCallback* m_callback;
    const Loc& m_end;
    double m_snap;
    double m_verticalFace;
    double m_equalPoint;
    const VelkSurfaceTinTriangle* m_triangles = nullptr;
    const VelkSurfaceTinPoint* m_points = nullptr;
};

void LineWalk::append(std::vector<Loc>& records, VelkBitArray* flags, const Loc& record, bool bit)
{
    if (flags) flags->set(records.size(), bit);
    records.push_back(record);
}

Status LineWalk::run(std::vector<Loc>& records, VelkBitArray* flags, const CrossingBox& box, std::uint64_t recordLimit)
{
    for (bool firstStep = true;; firstStep = false) {
        if (firstStep || !plainStep(records, flags, box)) {
            // Read before anything is appended: an append may move the records.
            const Loc& last = records.back();
            if (inEndTriangle(last)) {
                Loc inEnd = last;
                if (moveIntoEndTriangle(inEnd)) {
                    // The last record lies in or on the end triangle: the end closes the walk.
                    if (isEnd(last)) return VelkSurfaceStatus::kOk;
                    // The end joins as located, then takes its place (last is gone with the append).
                    records.push_back(m_end);
                    const bool bit = placeEnd(inEnd, records.back());
                    if (flags) flags->set(records.size() - 1, bit);
                    return stops(records.back()) ? VelkSurfaceStatus::kInterrupted : VelkSurfaceStatus::kOk;
                }
            }
            if (!plainStepFromInside(records, flags, box)) {
                Loc exit;
                bool bit = false;
                if (!generalStep(last, firstStep, box, exit, bit)) return VelkSurfaceStatus::kFailed;
                append(records, flags, exit, bit);
                // The two guards are all that stops a walk cycling in a corrupt or degenerate network.
                if (!box.holds(exit.m_x, exit.m_y)) {
                    VelkDebuggerPrintf(L"Bad triangle breaks the function findPointsAlongLine -- breaking out.\n");
                    return VelkSurfaceStatus::kFailed;
                }
            }
        }
        if (records.size() > recordLimit) {
            VelkDebuggerPrintf(L"Infinite loop in Velk breakline -- breaking out.\n");
            return VelkSurfaceStatus::kFailed;
        }
        if (stops(records.back())) return VelkSurfaceStatus::kInterrupted;
    }
}

// The common step written out: from the last record, a crossing, into the triangle across its edge
// and out across the edge on the far vertex's side, away from every vertex, from the end's triangle
// and from the crossing box's border. False, with nothing done, for any other step: the general
// rules then take it from the start.
bool LineWalk::plainStep(std::vector<Loc>& records, VelkBitArray* flags, const CrossingBox& box)
{
    const Loc& from = records.back();
    if (from.m_edge >= 3 || from.m_triangle == m_end.m_triangle) return false;
    const std::uint32_t next = triangle(from.m_triangle).m_neighbors[from.m_edge];
    if (next == kNoIndex || next == m_end.m_triangle) return false;
    const VelkSurfaceTinTriangle& n = triangle(next);
    const std::uint32_t e =
        next == from.m_triangle ? std::uint32_t(from.m_edge) : n.findEdgeFacingNeighbor(from.m_triangle);
    if (e >= 3) return false;
    const VelkSurfaceTinPoint& far = point(n.m_points[kPrevious[e]]);
    if (isTarget(far)) return false;
    const double ux = m_end.m_x - from.m_x, uy = m_end.m_y - from.m_y;
    const double c = ux * (far.m_y - from.m_y) - uy * (far.m_x - from.m_x);
    if (c == 0.0) return false;
    return crossPlainly(records, flags, box, next, c < 0.0 ? kPrevious[e] : kNext[e]);
}

// The start's step written out: from inside a triangle out across one of its edges, away from its
// vertices and from the crossing box's border; false, with nothing done, for any other step.
bool LineWalk::plainStepFromInside(std::vector<Loc>& records, VelkBitArray* flags, const CrossingBox& box)
{
    const Loc& from = records.back();
    if (from.m_vertex < 3 || from.m_edge < 3) return false;
    const VelkSurfaceTinTriangle& n = triangle(from.m_triangle);
    const double ux = m_end.m_x - from.m_x, uy = m_end.m_y - from.m_y;
    double c[3];
    for (int k = 0; k < 3; ++k) {
        const VelkSurfaceTinPoint& p = point(n.m_points[k]);
        c[k] = ux * (p.m_y - from.m_y) - uy * (p.m_x - from.m_x);
    }
    const Exit out = exitFromInside(c);
    return out.vertex >= 3 && crossPlainly(records, flags, box, from.m_triangle, out.edge);
}

// From the last record across edge j of tri, away from both its ends and inside the crossing box:
// the crossing is appended. False, with nothing done, otherwise.
// Written into both plain steps: it is most of their work.
[[gnu::always_inline]] inline bool LineWalk::crossPlainly(std::vector<Loc>& records, VelkBitArray* flags,
                                                          const CrossingBox& box, std::uint32_t tri, std::uint32_t j)
{
    const Loc& from = records.back();
    const VelkSurfaceTinTriangle& n = triangle(tri);
    const std::uint32_t ahead = n.m_neighbors[j];
    if (ahead != kNoIndex) __builtin_prefetch(&triangle(ahead));
    const VelkSurfaceTinPoint& s = point(n.m_points[j]);
    const VelkSurfaceTinPoint& t = point(n.m_points[kNext[j]]);
    KoGePoint2d x;
    if (!intersectPlanLines(from.m_x, from.m_y, m_end.m_x, m_end.m_y, s, t, m_equalPoint, x) || snapsTo(s, x) ||
        snapsTo(t, x) || !box.holds(x.x, x.y))
        return false;
    const double z = crossingElevation(x, s, t, point(n.m_points[kPrevious[j]]), tri);
    if (flags) flags->set(records.size(), false);
    records.emplace_back(x.x, x.y, z, tri, static_cast<Loc::Edge>(j), VelkSurfaceTin::kNoTrianglePoint, &m_tin);
    if (ahead != kNoIndex) fetchAhead(ahead, tri);
    return true;
}

// Any step by the full rules: the next triangle, then where the leg leaves it, tried once more with
// the angular tolerance when that fails or lands outside the crossing box.
bool LineWalk::generalStep(const Loc& last, bool firstStep, const CrossingBox& box, Loc& exit, bool& bit)
{
    StepState step;
    if (!chooseNext(last, firstStep, step)) return false;
    if (!findNextCrossing(last, step, 0.0, exit) || !box.holds(exit.m_x, exit.m_y))
        if (!findNextCrossing(last, step, kRetryAngularTolerance, exit)) return false;
    bit = step.atBorder;
    return true;
}

bool LineWalk::chooseNext(const Loc& from, bool firstStep, StepState& step)
{
    const double dx = m_end.m_x - from.m_x, dy = m_end.m_y - from.m_y;
    if (from.m_vertex < 3)
        return m_tin.findTriangleAroundPointInDirection(from.getPointIndex(), from.m_triangle, dx, dy, &step.next,
                                                        &step.alongEdge, &step.atBorder);
    if (from.m_edge < 3) return chooseBesideEdge(from, firstStep, dx, dy, step);
    step.next = from.m_triangle;
    return true;
}

// A crossing record lies in the triangle just crossed, so the walk goes on across its edge; the
// start, or a record on a border edge, decides by the side the direction takes.
bool LineWalk::chooseBesideEdge(const Loc& from, bool firstStep, double dx, double dy, StepState& step)
{
    const VelkSurfaceTinTriangle& t = triangle(from.m_triangle);
    const std::uint32_t nb = t.m_neighbors[from.m_edge];
    if (!firstStep && nb != kNoIndex) {
        step.next = nb;
        return true;
    }
    const VelkSurfaceTinPoint& q = point(t.m_points[kNext[from.m_edge]]);
    const double qx = q.m_x - from.m_x, qy = q.m_y - from.m_y;
    const double c = dx * qy - dy * qx;
    if (c == 0.0) {
        step.alongEdge = true;
        if (dx * qx + dy * qy > 0.0) {
            step.next = from.m_triangle;
        } else if (nb != kNoIndex) {
            step.next = nb;
        } else {
            step.next = from.m_triangle;
            step.atBorder = true;
        }
        return true;
    }
    step.next = c > 0.0 ? nb : from.m_triangle;
    return step.next != kNoIndex;
}

bool LineWalk::findNextCrossing(const Loc& from, StepState& step, double angularTolerance, Loc& exit)
{
    // Only signs are taken of products with u (but for the retry's angle), and scaling u changes no
    // sign: it stays unnormalised, which also keeps exactly collinear positions exactly collinear.
    const KoGeVector2d u(m_end.m_x - from.m_x, m_end.m_y - from.m_y);
    const VelkSurfaceTinTriangle& n = triangle(step.next);
    // The edge to cross, or 3 once the leg has left through a vertex; edgeOfFrom is the edge of the
    // next triangle holding the position (3 when it is at a vertex or inside).
    std::uint32_t j = 3, edgeOfFrom = 3;
    if (from.m_edge < 3) {
        edgeOfFrom =
            from.m_triangle == step.next ? std::uint32_t(from.m_edge) : n.findEdgeFacingNeighbor(from.m_triangle);
        if (edgeOfFrom >= 3) return false;
        j = edgeToLeaveBy(from, edgeOfFrom, u, step, angularTolerance, exit);
    } else if (from.m_vertex < 3) {
        const std::uint32_t p = n.findPointIndexFromPoint(from.getPointIndex());
        if (p >= 3) return false;
        if (step.alongEdge)
            atVertex(step.next, step.atBorder ? kPrevious[p] : kNext[p], exit);
        else
            j = kNext[p];
    } else {
        double c[3];
        for (int k = 0; k < 3; ++k) {
            const VelkSurfaceTinPoint& p = point(n.m_points[k]);
            c[k] = u.x * (p.m_y - from.m_y) - u.y * (p.m_x - from.m_x);
        }
        const Exit out = exitFromInside(c);
        if (out.vertex < 3)
            atVertex(step.next, out.vertex, exit);
        else
            j = out.edge;
    }
    return j >= 3 || crossEdge(from, edgeOfFrom, j, step, exit);
}

// From a position on edge e of the next triangle: through the far vertex O when the leg aims at
// it (within the angular tolerance; exit is set and 3 returned), else across the edge on O's side.
std::uint32_t LineWalk::edgeToLeaveBy(const Loc& from, std::uint32_t e, const KoGeVector2d& u, StepState& step,
                                      double angularTolerance, Loc& exit)
{
    if (step.alongEdge) {
        atVertex(step.next, step.atBorder ? e : kNext[e], exit);
        return 3;
    }
    const std::uint32_t o = kPrevious[e];
    const VelkSurfaceTinPoint& far = point(triangle(step.next).m_points[o]);
    if (isTarget(far)) {
        atVertex(step.next, o, exit);
        return 3;
    }
    const KoGeVector2d v(far.m_x - from.m_x, far.m_y - from.m_y);
    double c = u.x * v.y - u.y * v.x;
    if (angularTolerance > 0.0) {
        // The sine of the angle between the leg and the far vertex.
        const KoGeVector2d unitU = u.isZeroLength() ? u : u.normal();
        const KoGeVector2d unitV = v.normal();
        c = unitU.x * unitV.y - unitU.y * unitV.x;
    }
    if (std::fabs(c) <= angularTolerance) {
        atVertex(step.next, o, exit);
        return 3;
    }
    return c < 0.0 ? kPrevious[e] : kNext[e];
}

void LineWalk::atVertex(std::uint32_t tri, std::uint32_t position, Loc& exit)
{
    const VelkSurfaceTinPoint& p = point(triangle(tri).m_points[position]);
    exit = Loc(p.m_x, p.m_y, p.m_z, tri, VelkSurfaceTin::kNoTriangleEdge, static_cast<Loc::Position>(position), &m_tin);
}

// Across edge j (S to E) of the next triangle; edgeOfFrom is the edge of that triangle holding
// the current position (3 when it is at a vertex or inside). A crossing within the snap square of
// S or E goes through that vertex unless the callback refuses it; when both are that near, the
// parameter along the edge decides, 0.5 going to E.
bool LineWalk::crossEdge(const Loc& from, std::uint32_t edgeOfFrom, std::uint32_t j, StepState& step, Loc& exit)
{
    const VelkSurfaceTinTriangle n = triangle(step.next);
    // The walk most likely goes on into the triangle across edge j: its record is fetched while
    // the crossing is worked out.
    const std::uint32_t ahead = n.m_neighbors[j];
    if (ahead != kNoIndex) __builtin_prefetch(&triangle(ahead));
    const VelkSurfaceTinPoint s = point(n.m_points[j]);
    const std::uint32_t endAt = kNext[j];
    const VelkSurfaceTinPoint e = point(n.m_points[endAt]);
    KoGePoint2d x;
    if (!intersectPlanLines(from.m_x, from.m_y, m_end.m_x, m_end.m_y, s, e, m_equalPoint, x)) return false;
    bool nearS = snapsTo(s, x), nearE = snapsTo(e, x);
    if (nearS && nearE) {
        const double t = std::fabs(e.m_x - s.m_x) >= std::fabs(e.m_y - s.m_y) ? (x.x - s.m_x) / (e.m_x - s.m_x)
                                                                              : (x.y - s.m_y) / (e.m_y - s.m_y);
        (t >= 0.5 ? nearS : nearE) = false;
    }
    const bool fromVertex = from.m_vertex < 3;
    if (nearS && accepts(n.m_points[j], false)) {
        // Reached along edge j - 1 of the next triangle, which lies on the leg's left.
        if (fromVertex || (edgeOfFrom < 3 && j == kNext[edgeOfFrom])) step.alongEdge = true;
        atVertex(step.next, j, exit);
        return true;
    }
    if (nearE && accepts(n.m_points[endAt], true)) {
        if (fromVertex || (edgeOfFrom < 3 && endAt == edgeOfFrom)) {
            // Reached along edge j + 1 against its direction: the record moves to the triangle on
            // the leg's left, or stays on the right at the border.
            step.alongEdge = true;
            const std::uint32_t left = n.m_neighbors[endAt];
            if (left != kNoIndex) {
                const std::uint32_t at = triangle(left).findPointIndexFromPoint(n.m_points[endAt]);
                if (at >= 3) return false;
                step.next = left;
                atVertex(left, at, exit);
                return true;
            }
            step.atBorder = true;
        }
        atVertex(step.next, endAt, exit);
        return true;
    }
    const double z = crossingElevation(x, s, e, point(n.m_points[kPrevious[j]]), step.next);
    exit = Loc(x.x, x.y, z, step.next, static_cast<Loc::Edge>(j), VelkSurfaceTin::kNoTrianglePoint, &m_tin);
    if (ahead != kNoIndex) fetchAhead(ahead, step.next);
    return true;
}

// The end joins the walk; r is the last record expressed in the end triangle. When the last leg
// runs against the direction of an edge of the end triangle, the end is expressed in the triangle
// on the leg's left; without one the bit is set.
bool LineWalk::placeEnd(const Loc& r, Loc& end)
{
    if (r.isInsideTriangle()) return false;
    std::uint32_t against = 3;
    if (r.m_edge < 3) {
        const std::uint32_t k = r.m_edge;
        if (end.m_vertex == k) {
            against = k;
        } else if (end.m_edge == k) {
            // Along the edge, against it when the end lies farther from the edge's end vertex.
            const VelkSurfaceTinPoint& v = point(triangle(end.m_triangle).m_points[(k + 1) % 3]);
            const bool alongX = std::fabs(end.m_x - r.m_x) >= std::fabs(end.m_y - r.m_y);
            const double fromEnd = alongX ? std::fabs(end.m_x - v.m_x) : std::fabs(end.m_y - v.m_y);
            const double fromLast = alongX ? std::fabs(r.m_x - v.m_x) : std::fabs(r.m_y - v.m_y);
            if (fromEnd > fromLast) against = k;
        }
    } else {
        const std::uint32_t k = (r.m_vertex + 2) % 3;
        if (end.m_vertex == k || end.m_edge == k) against = k;
    }
    if (against >= 3) return false;
    const std::uint32_t nb = m_tin.getNeighborTriangleFromEdge(end.m_triangle, against);
    if (nb == kNoIndex) return true;
    end.moveToTriangle(nb);
    return false;
}

// Records beyond active points + active triangles - 1 can only come from a cycling walk. The
// active points are those getNumberOfPoints counts, read without its call.
std::uint64_t recordLimit(VelkSurfaceTinImp& tin)
{
    const std::uint32_t activePoints = tin.records().pointCount() - tin.removedPointCount();
    const std::uint64_t sum = std::uint64_t(activePoints) + tin.getNumberOfTriangles();
    return sum > 0 ? sum - 1 : 0;
}

// Chained segments (polylines, breaklines) start where the last walk ended. That end's location is
// kept per thread and taken for the next start at the same position while all it was worked out
// from stands: its triangle is still the last one found and in the network, the triangle's record,
// its corners' records and the tolerances are unchanged, and the position lies well inside the
// triangle (no vertex or edge within the tolerances, so no neighbour had a say). Locating the
// start would then give the same answer.
class JointMemo {
public:
    struct Tolerances {
        double pointLiesOnPoint, pointLiesOnTriangleEdge, triangleFaceIsVertical;
        bool operator==(const Tolerances&) const = default;
    };
    static Tolerances tolerances()
    {
        return {VelkSurfaceTolerances::getPointLiesOnPoint(), VelkSurfaceTolerances::getPointLiesOnTriangleEdge(),
                VelkSurfaceTolerances::getTriangleFaceIsVertical()};
    }
    // Appends the start at (x, y) as the last end left it; false when it may not serve. now holds
    // the tolerances as they are.
    bool startAt(VelkSurfaceTinImp& tin, double x, double y, const Tolerances& now, std::vector<Loc>& records,
                 VelkBitArray* flags) const
    {
        if (m_tin != &tin || m_type != &typeid(tin) || x != m_end.m_x || y != m_end.m_y) return false;
        const std::uint32_t tri = m_end.m_triangle;
        if (tin.lastFoundTriangle() != tri || !tin.isInNetwork(tri) || tin.getNumberOfTriangles() == 0 ||
            tin.isOutsideRangeBox(x, y) || !sameInputs(tin, now))
            return false;
        tin.rememberFoundTriangle(tri);
        if (flags) flags->set(records.size(), false);
        records.push_back(m_end);
        return true;
    }
    // Keeps the end, located with the tolerances now, when it lies well inside its triangle; else
    // forgets the last one. clear: the location walk found it so, without a test here.
    void remember(VelkSurfaceTinImp& tin, const Loc& end, bool clear, const Tolerances& now)
    {
        m_tin = nullptr;
        if (!end.isInsideTriangle() || (!clear && !wellInside(tin, end, now.pointLiesOnTriangleEdge))) return;
        const VelkSurfaceTinTriangle& t = tin.records().trianglesInUse()[end.m_triangle];
        m_record = t;
        for (int k = 0; k < 3; ++k) m_corners[k] = tin.records().pointsInUse()[t.m_points[k]];
        m_tolerances = now;
        m_end = end;
        m_type = &typeid(tin);
        m_tin = &tin;
    }

private:
    // The edge tests of the location's classification, none of which took an edge (the vertex
    // tests took none, or the location would be at a vertex).
    static bool wellInside(VelkSurfaceTinImp& tin, const Loc& end, double e)
    {
        double c[3];
        if (!tin.crossProductsAt(end.m_triangle, end.m_x, end.m_y, c)) return false;
        const VelkSurfaceTinTriangle& t = tin.records().trianglesInUse()[end.m_triangle];
        const VelkSurfaceTinPoint* points = tin.records().pointsInUse();
        const double e2 = e * e;
        double d[3];
        for (int k = 0; k < 3; ++k) {
            const VelkSurfaceTinPoint& s = points[t.m_points[k]];
            const VelkSurfaceTinPoint& f = points[t.m_points[kNext[k]]];
            const double len2 = (f.m_x - s.m_x) * (f.m_x - s.m_x) + (f.m_y - s.m_y) * (f.m_y - s.m_y);
            d[k] = c[k] * c[k] / len2;
        }
        return !(d[0] <= e2) && !(d[1] < e2) && !(d[2] < e2);
    }
    // Byte equality of two records, word by word, read in place: it runs at every joint.
    template <class Record>
    static bool sameBytes(const Record& a, const Record& b)
    {
        static_assert(sizeof(Record) % sizeof(std::uint64_t) == 0);
        const auto* p = reinterpret_cast<const unsigned char*>(&a);
        const auto* q = reinterpret_cast<const unsigned char*>(&b);
        std::uint64_t differ = 0;
        for (std::size_t k = 0; k < sizeof(Record); k += 8) {
            std::uint64_t u, v;
            std::memcpy(&u, p + k, 8);
            std::memcpy(&v, q + k, 8);
            differ |= u ^ v;
        }
        return differ == 0;
    }
    bool sameInputs(VelkSurfaceTinImp& tin, const Tolerances& now) const
    {
        const VelkSurfaceTinFile& r = tin.records();
        const VelkSurfaceTinTriangle& t = r.trianglesInUse()[m_end.m_triangle];
        if (!sameBytes(t, m_record)) return false;
        for (int k = 0; k < 3; ++k)
            if (t.m_points[k] >= r.pointCount() || !sameBytes(r.pointsInUse()[t.m_points[k]], m_corners[k]))
                return false;
        return now == m_tolerances;
    }

    const VelkSurfaceTinImp* m_tin = nullptr;
    const std::type_info* m_type = nullptr;
    Loc m_end;
    VelkSurfaceTinTriangle m_record;
    VelkSurfaceTinPoint m_corners[3];
    Tolerances m_tolerances{};
};
thread_local JointMemo t_joint;

Status walkClippedSegment(VelkSurfaceTinImp& tin, const KoGePoint3d& a, const KoGePoint3d& b, std::vector<Loc>& records,
                          VelkBitArray* flags, std::uint32_t startHint, std::uint32_t endHint,
                          VelkSurfaceFindPointsAlongLineCallback* callback, bool useLocatedPosition)
{
    const CrossingBox box{std::min(a.x, b.x) - 1.0, std::min(a.y, b.y) - 1.0, std::max(a.x, b.x) + 1.0,
                          std::max(a.y, b.y) + 1.0};
    // The direction only decides sides at the start, so its length plays no part.
    const KoGeVector2d d(b.x - a.x, b.y - a.y);
    VelkSurfaceTinTriangleServices* services = tin.triangleServices();
    // Hints and the services' starts locate by rules of their own: the memo serves walks without.
    const bool plainLocation = !services || services->enableCount() <= 0;
    // One reading of the tolerances serves the memo's start and end: no host code runs between them.
    const JointMemo::Tolerances tolerances = plainLocation ? JointMemo::tolerances() : JointMemo::Tolerances{};
    bool started = plainLocation && startHint == kNoIndex && t_joint.startAt(tin, a.x, a.y, tolerances, records, flags);
    if (!started)
        started = Loc(&tin, &startHint, a.x, a.y, &d, &records, flags, useLocatedPosition, true, services).isValid();
    Status st = VelkSurfaceStatus::kFailed;
    bool endClear = false;
    const Loc end = started ? Loc(&tin, &endHint, b.x, b.y, &d, &records, flags, useLocatedPosition, false, services,
                                  &endClear)
                            : Loc();
    if (end.isValid()) {
        st = VelkSurfaceStatus::kOk;
        if (plainLocation && endHint == kNoIndex) t_joint.remember(tin, end, endClear, tolerances);
    }
    if (callback && records.size() == 1 && callback->stopToSearch(records[0])) st = VelkSurfaceStatus::kInterrupted;
    if (st != VelkSurfaceStatus::kOk) return st;
    return LineWalk(tin, callback, end).run(records, flags, box, recordLimit(tin));
}

} // namespace

VelkSurfaceStatus::Status VelkSurfaceTinImp::findPointsAlongLine(const KoGeLineSeg3d& segment,
                                                                 std::vector<VelkSurfaceTinTriangleLoc>* records,
                                                                 VelkBitArray* flags, std::uint32_t startHintPoint,
                                                                 std::uint32_t endHintPoint,
                                                                 VelkSurfaceFindPointsAlongLineCallback* callback,
                                                                 bool shrinkRange, bool useLocatedPosition)
{
    std::vector<Loc> scratch;
    std::vector<Loc>& out = records ? *records : scratch;
    out.clear();
    if (flags) *flags = VelkBitArray();
    KoGePoint3d a, b;
    // The range as getRange gives it, read without its calls: every walk clips against it.
    const auto rangeCorner = [this](std::uint32_t point) {
        const VelkSurfaceTinPoint* p = pointRecord(point);
        return p ? KoGePoint3d(p->m_x, p->m_y, p->m_z) : KoGePoint3d();
    };
    KoGePoint3d lo = rangeCorner(m_rangePoints[0]), hi = rangeCorner(m_rangePoints[2]);
    if (shrinkRange) {
        lo.x += kRangeShrink, lo.y += kRangeShrink;
        hi.x -= kRangeShrink, hi.y -= kRangeShrink;
    }
    Status st = VelkSurfaceStatus::kNoOverlap;
    if (VelkGeUtils::clipLineWithBoundingBox(segment.startPoint(), segment.endPoint(), lo, hi, a, b))
        st = walkClippedSegment(*this, a, b, out, flags, startHintPoint, endHintPoint, callback, useLocatedPosition);
    if (st == VelkSurfaceStatus::kFailed || st == VelkSurfaceStatus::kNoOverlap) {
        // Nothing of a failed walk is kept, neither its records nor their bits.
        out.clear();
        if (flags) *flags = VelkBitArray();
    }
    return st;
}

bool VelkSurfaceTinImp::findTriangleAroundPointInDirection(std::uint32_t point, std::uint32_t tri, double dx, double dy,
                                                           std::uint32_t* next, bool* alongEdge, bool* atBorder)
{
    if (point == kNoIndex || tri == kNoIndex) return false;
    const VelkSurfaceTinPoint& p = *pointRecord(point);
    const auto choose = [&](std::uint32_t t, bool along, bool border) {
        if (next) *next = t;
        if (alongEdge) *alongEdge = along;
        if (atBorder) *atBorder = border;
        return true;
    };
    bool clockwise = false;
    std::uint32_t t = tri;
    for (std::uint32_t guard = 0; guard <= m_records->triangleCount(); ++guard) {
        // The triangle (p, a, b), counter-clockwise; ca > 0 when a lies left of the direction.
        const VelkSurfaceTinTriangle& r = *triangleRecord(t);
        const std::uint32_t k = r.findPointIndexFromPoint(point);
        if (k >= 3) return false;
        const VelkSurfaceTinPoint& a = *pointRecord(r.m_points[(k + 1) % 3]);
        const VelkSurfaceTinPoint& b = *pointRecord(r.m_points[(k + 2) % 3]);
        const double ca = dx * (a.m_y - p.m_y) - dy * (a.m_x - p.m_x);
        const double cb = dx * (b.m_y - p.m_y) - dy * (b.m_x - p.m_x);
        if (cb > 0.0 && ca < 0.0) return choose(t, false, false);
        if (cb > 0.0 && ca == 0.0) return choose(t, true, false);
        if (cb == 0.0 && ca < 0.0) {
            // Along p-b with this triangle on the right: the one on the left, when there is one.
            const std::uint32_t left = r.m_neighbors[(k + 2) % 3];
            return left != kNoIndex ? choose(left, true, false) : choose(t, true, true);
        }
        std::uint32_t turn = clockwise ? r.m_neighbors[k] : r.m_neighbors[(k + 2) % 3];
        if (turn == kNoIndex && !clockwise) {
            // The star is open: the rest of it lies clockwise from the first triangle.
            clockwise = true;
            const VelkSurfaceTinTriangle& first = *triangleRecord(tri);
            const std::uint32_t at = first.findPointIndexFromPoint(point);
            turn = at < 3 ? first.m_neighbors[at] : kNoIndex;
        }
        if (turn == kNoIndex || turn == tri) return false;
        t = turn;
    }
    return false;
}
