/*
 * Locates a plan position in the triangle network: which triangle holds it, and whether it lies on
 * one of that triangle's vertices or edges. A query picks a start triangle, then walks from
 * neighbour to neighbour across an edge the position lies beyond, until the cross products put it
 * inside or the walk leaves through a boundary edge. The triangle found is remembered as a
 * possible start for later queries. The point, edge and visibility lookups build on this walk; the
 * visibility ones move an answer out of a triangle flagged deleted into an unflagged one that
 * shares the vertex or edge.
 */
#include "tin/VelkSurfaceTinImp.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "VelkSurfaceTolerances.h"
#include "foundation/VelkSurfaceTriangleLoc.h"
#include "platform/math/VelkGeUtils.h"
#include "tin/VelkSurfaceTinTriangleLoc.h"

namespace {

// The edge to cross: the one with the most negative cross product, ties to the higher edge.
std::uint32_t edgeToCross(const double c[3])
{
    // Two negatives settle the choice without a look at the third product: the three sum to twice
    // the triangle's area, so they cannot all be negative in a counterclockwise triangle. {-2, 5,
    // -3} gives edge 2, and the tie {-2, -2, 5} gives edge 1.
    if (c[0] < 0.0 && c[1] < 0.0) return c[0] >= c[1] ? 1 : 0;
    if (c[0] < 0.0 && c[2] < 0.0) return c[0] >= c[2] ? 2 : 0;
    if (c[0] < 0.0) return 0;
    if (c[1] < 0.0 && c[2] < 0.0) return c[1] >= c[2] ? 2 : 1;
    // Edge 2 is also the answer when no product is negative, so a call makes sense only for a
    // position already found outside the triangle.
    return c[1] < 0.0 ? 1 : 2;
}

// Two negatives mean the position lies beyond two edges at once, the case where the walk has a
// choice of edge and could go round in circles.
int negativeCount(const double c[3])
{
    return (c[0] < 0.0) + (c[1] < 0.0) + (c[2] < 0.0);
}

} // namespace

// A hint, and the remembered last-found triangle, count only when they name a triangle of the
// network: an index at or past the triangle count, or a freed record, is passed over. Without a
// hint, a position far from the last answer starts from the start index's triangle near it.
// cross receives the start's cross products when they were worked out (known true), as the walk
// begins with them.
// Inlined into the location walk: every query runs it.
[[gnu::always_inline]] inline std::uint32_t
VelkSurfaceTinImp::startTriangleOfWalk(std::uint32_t hint, double x, double y, double cross[3], bool& known)
{
    known = false;
    // A usable hint wins over the remembered triangle. Its cross products are not worked out here,
    // so known stays false and the caller must compute them.
    if (hint != kNoIndex && isInNetwork(hint)) return hint;
    std::uint32_t last = lastFoundTriangle();
    if (last != kNoIndex && !isInNetwork(last)) last = kNoIndex;
    if (last == kNoIndex) {
        if (const std::uint32_t near = m_startIndex.startNear(*this, x, y, last); near != kNoIndex) return near;
        // Last resort when there is neither a remembered triangle nor an indexed one: a scan for
        // the first record in the network, linear in the number of records.
        for (std::uint32_t tri = 0; tri < m_records->triangleCount(); ++tri)
            if (isInNetwork(tri)) return tri;
        return kNoIndex;
    }
    // From here cross holds the products of the last triangle, even when crossProductsAt returns
    // false; they stay valid for each return of last below.
    known = true;
    if (crossProductsAt(last, x, y, cross)) return last; // queries in order
    // Near the last answer the start index keeps it: told first without its lookup.
    if (const VelkSurfaceTinPoint* v = m_records->pointInUse(m_records->trianglesInUse()[last].m_points[0]);
        v && m_startIndex.keepsLastFound(x, y, v->m_x, v->m_y))
        return last;
    if (const std::uint32_t near = m_startIndex.startNear(*this, x, y, last); near != kNoIndex) {
        // The products in cross belong to last, not to this triangle, so they must not be passed
        // on as its own.
        known = false;
        return near;
    }
    return last;
}

// Vertex first (a square of side 2 x m_pointLiesOnPoint around each vertex, examined in the order
// 1, 2, 0), then edge (distance to the edge's line within m_pointLiesOnTriangleEdge; edge 0 takes
// a distance equal to the tolerance, edges 1 and 2 only a smaller one, as stored TINs were built).
// Inlined into its callers: the location walk ends with it.
[[gnu::always_inline]] inline void VelkSurfaceTinImp::classifyPosition(std::uint32_t tri, double x, double y,
                                                                       const double cross[3], bool nearestVertex,
                                                                       Position* vertex, Edge* edge,
                                                                       bool* clearOfEdges)
{
    const VelkSurfaceTinTriangle& t = *triangleRecord(tri);
    const VelkSurfaceTinPoint* p[3];
    // Corners with records are read in place, the others through the lookup that makes them.
    if (const VelkSurfaceTinPoint* points = m_records->pointsInUse();
        std::max(std::max(t.m_points[0], t.m_points[1]), t.m_points[2]) < m_records->pointCount()) [[likely]] {
        p[0] = points + t.m_points[0], p[1] = points + t.m_points[1], p[2] = points + t.m_points[2];
    } else {
        p[0] = pointRecord(t.m_points[0]), p[1] = pointRecord(t.m_points[1]), p[2] = pointRecord(t.m_points[2]);
    }
    // At most one of vertex and edge is set here: a chosen vertex ends the work before the edges
    // are looked at.
    bool vertexChosen = false;
    if (vertex) {
        const double tol = VelkSurfaceTolerances::getPointLiesOnPoint();
        double best = 0.0;
        // With nearestVertex the closest corner inside the square wins; without it the first one
        // met in this order does, however close a later one is.
        for (const std::uint32_t k : {1u, 2u, 0u}) {
            const double dx = p[k]->m_x - x, dy = p[k]->m_y - y;
            if (std::fabs(dx) > tol || std::fabs(dy) > tol) continue;
            const double dist = dx * dx + dy * dy;
            // Ties keep the earlier vertex in the order 1, 2, 0.
            if (!vertexChosen || (nearestVertex && dist < best)) {
                *vertex = static_cast<Position>(k);
                best = dist;
                vertexChosen = true;
            }
        }
    }
    // This return leaves clearOfEdges as it was, so the caller must have set it to false
    // beforehand; it can become true only after the edges were measured.
    if (!edge || vertexChosen) return;
    const double e = VelkSurfaceTolerances::getPointLiesOnTriangleEdge();
    const double e2 = e * e;
    double d[3];
    for (int k = 0; k < 3; ++k) {
        const VelkSurfaceTinPoint& s = *p[k];
        const VelkSurfaceTinPoint& f = *p[(k + 1) % 3];
        const double len2 = (f.m_x - s.m_x) * (f.m_x - s.m_x) + (f.m_y - s.m_y) * (f.m_y - s.m_y);
        // The cross product is the edge length times the distance from its line, so this is the
        // squared distance, found without a root. Edge (0,0) to (4,0) with position (1,0.5) has
        // cross 2, and 4 / 16 = 0.25 = 0.5 squared.
        d[k] = cross[k] * cross[k] / len2;
    }
    double best = d[0];
    bool chosen = false;
    auto take = [&](std::uint32_t k) {
        // An edge with a neighbour is taken only if the position passes the swap quadrilateral
        // test; a boundary edge needs no such test. A refusal leaves chosen false, which lets a
        // farther edge be taken instead.
        if (getNeighborTriangleFromEdge(tri, k) != kNoIndex && !pointInSwapQuadrilateral(tri, x, y, k)) return false;
        *edge = static_cast<Edge>(k);
        chosen = true;
        return true;
    };
    // With e2 = 0.09 and d = {0.04, 0.01, 0.02}, and no edge refused, edge 0 is taken first, edge
    // 1 replaces it because 0.01 < 0.04, and edge 2 stays out because 0.02 is not below 0.01.
    // Equal distances keep the lower edge.
    const bool near0 = d[0] <= e2, near1 = d[1] < e2, near2 = d[2] < e2;
    if (near0) take(0);
    if (near1 && (d[1] < best || !chosen) && take(1)) best = d[1];
    if (near2 && (d[2] < best || !chosen)) take(2);
    // Goes by distance alone: an edge within tolerance that take refused still makes this false.
    if (clearOfEdges) *clearOfEdges = !(near0 || near1 || near2);
}

// Resets the outputs first, so a position outside the triangle reports neither vertex nor edge.
// The cross products are handed back to the caller, and the nearest corner within tolerance wins.
bool VelkSurfaceTinImp::testPointInTriangle(std::uint32_t tri, double x, double y, Position* vertex, Edge* edge,
                                            double cross[3])
{
    if (vertex) *vertex = VelkSurfaceTin::kNoTrianglePoint;
    if (edge) *edge = VelkSurfaceTin::kNoTriangleEdge;
    if (!crossProductsAt(tri, x, y, cross)) return false;
    classifyPosition(tri, x, y, cross, true, vertex, edge);
    return true;
}

// Classifies with products the caller already has and without testing that the position is inside,
// which the walk needs for a position just beyond a shared edge. It does not reset the outputs,
// and takes the first vertex within tolerance in the order 1, 2, 0 instead of the nearest.
void VelkSurfaceTinImp::classifyPositionFromCrossProducts(std::uint32_t tri, double x, double y, const double cross[3],
                                                          Position* vertex, Edge* edge)
{
    classifyPosition(tri, x, y, cross, false, vertex, edge);
}

// Inlined into both its callers: the call and its ten arguments cost a query as much as a step.
[[gnu::always_inline]] inline VelkSurfaceStatus::Status
VelkSurfaceTinImp::walkFrom(std::uint32_t start, const double startCross[3], double x, double y, std::uint32_t* tri,
                            Position* vertex, Edge* edge, double* snapX, double* snapY, std::uint64_t* stepsTaken,
                            bool* clearOfEdges)
{
    // The triangle count is the yardstick for a walk that has gone on too long: past it the cycle
    // checks below come into play.
    const std::uint32_t active = getNumberOfTriangles();
    std::uint32_t current = start;
    std::uint64_t steps = 0;
    // Every way out of the walk reports the edges crossed.
    const struct StepReport {
        std::uint64_t* out;
        // A reference, so that the destructor reads the count as it stands at the return, not at
        // the start.
        const std::uint64_t& steps;
        ~StepReport()
        {
            if (out) *out = steps;
        }
    } report{stepsTaken, steps};
    // previous is the triangle whose products prevC holds. The two must change together, since the
    // step-back case below reads prevC as the products of the triangle just left.
    std::uint32_t previous = kNoIndex, remembered = kNoIndex;
    // The current and the previous triangle's cross products, in two buffers that trade places
    // at each step instead of being copied.
    double buffers[2][3] = {{startCross[0], startCross[1], startCross[2]}, {0.0, 0.0, 0.0}};
    double *c = buffers[0], *prevC = buffers[1];
    if (vertex) *vertex = VelkSurfaceTin::kNoTrianglePoint;
    if (edge) *edge = VelkSurfaceTin::kNoTriangleEdge;
    if (clearOfEdges) *clearOfEdges = false;
    for (bool first = true;; first = false) {
        if (!first) {
            // The walk goes on into a neighbour: their records are fetched while the vertices are read.
            const VelkSurfaceTinTriangle* const triangles = m_records->trianglesInUse();
            for (const std::uint32_t nb : triangles[current].m_neighbors)
                if (nb != kNoIndex) __builtin_prefetch(triangles + nb);
        }
        // The start's products come from the caller, so the first pass only tests their signs.
        // Later passes compute those of current into c, which the code below reads when the test
        // fails.
        if (first ? !(c[0] < 0.0 || c[1] < 0.0 || c[2] < 0.0) : crossProductsAt(current, x, y, c)) {
            classifyPosition(current, x, y, c, true, vertex, edge, clearOfEdges);
            break;
        }
        const std::uint32_t from = current, back = previous;
        previous = from;
        std::uint32_t next;
        // Needs both a long walk and a real choice of edge; with a single negative product the
        // ordinary rule has only one edge to cross.
        if (steps > active && negativeCount(c) >= 2) {
            // Rounding may make the edge rule cycle: head for the nearest point of the boundary.
            std::uint32_t v, e;
            double bestDist;
            if (!findClosestBorderPoint(from, x, y, &v, &e, nullptr, nullptr, &bestDist))
                return VelkSurfaceStatus::kFailed;
            // An edge index below 3 means the nearest boundary point lies within that edge, so the
            // walk crosses it. Otherwise the nearest point is corner v, and the triangles around
            // that corner are compared.
            if (e < 3) {
                next = getNeighborTriangleFromEdge(from, e);
            } else {
                const std::uint32_t vertexIndex = triangleRecord(from)->m_points[v];
                next = kNoIndex;
                std::uint32_t t = nextTriangleAtPoint(vertexIndex, from, VelkSurfaceTin::kCounterClockwise);
                if (t == from) return VelkSurfaceStatus::kFailed;
                // Turns counterclockwise round the corner until it comes back to from or runs out
                // of neighbours; guard bounds the loop should the links never lead back.
                for (std::uint32_t guard = 0; t != kNoIndex && t != from && guard <= active; ++guard) {
                    double dist;
                    if (!findClosestBorderPoint(t, x, y, nullptr, nullptr, nullptr, nullptr, &dist))
                        return VelkSurfaceStatus::kFailed;
                    // Only a triangle strictly closer to the position than from counts, so the
                    // step always gains ground. If there is none, next stays kNoIndex and the walk
                    // fails.
                    if (dist < bestDist) bestDist = dist, next = t;
                    t = nextTriangleAtPoint(vertexIndex, t, VelkSurfaceTin::kCounterClockwise);
                }
                if (next == kNoIndex) return VelkSurfaceStatus::kFailed;
            }
        } else {
            // A step's triangle is a network triangle, whose record is read in place.
            next = m_records->trianglesInUse()[from].m_neighbors[edgeToCross(c)];
        }
        bool leavingFromBack = false;
        // On the first pass back is kNoIndex, as is next at a boundary edge; the second test keeps
        // that pair from passing for a step back.
        if (next == back && next != kNoIndex) {
            // A step back into the triangle just left: the two triangles' cross products decide.
            const std::uint32_t eT = findEdgeFacingNeighbor(from, back);
            const std::uint32_t eP = findEdgeFacingNeighbor(back, from);
            // The index tests come first because eT and eP subscript the products. The step back
            // makes sense only if both triangles see the position beyond their shared edge, which
            // rounding can cause; anything else is a failure.
            if (eT >= 3 || eP >= 3 || c[eT] >= 0.0 || prevC[eP] >= 0.0) return VelkSurfaceStatus::kFailed;
            // The shared edge is ruled out, so another edge with a negative product is sought,
            // first in from and then in back. With eT = 2 the other edges are 0 and 1.
            if (c[(eT + 1) % 3] < 0.0) {
                next = getNeighborTriangleFromEdge(from, (eT + 1) % 3);
            } else if (c[(eT + 2) % 3] < 0.0) {
                next = getNeighborTriangleFromEdge(from, (eT + 2) % 3);
            } else if (prevC[(eP + 1) % 3] < 0.0) {
                next = getNeighborTriangleFromEdge(back, (eP + 1) % 3);
                // The walk now leaves from back, not from the current triangle, which changes what
                // previous and prevC must hold after the step.
                leavingFromBack = true;
            } else if (prevC[(eP + 2) % 3] >= 0.0) {
                // Both see the position beyond their shared edge and inside their others: on it.
                classifyPositionFromCrossProducts(from, x, y, c, vertex, edge);
                if (tri) *tri = from;
                rememberFoundTriangle(from);
                return VelkSurfaceStatus::kOk;
            } else {
                next = getNeighborTriangleFromEdge(back, (eP + 2) % 3);
                leavingFromBack = true;
            }
        }
        // The first next seen past the limit is remembered; meeting it again proves a cycle. With
        // 10 triangles, that starts at 11 steps, and at 21 steps the walk fails in any case. The
        // 2ull keeps the doubled count from wrapping in 32 bits.
        if (steps > active) {
            if (remembered == kNoIndex)
                remembered = next;
            else if (next == remembered || steps > 2ull * active)
                return VelkSurfaceStatus::kFailed;
        }
        // Counted before the boundary test, so the edge through which the walk leaves the surface
        // is part of the reported steps.
        ++steps;
        if (next == kNoIndex) return VelkSurfaceStatus::kOutsideSurface;
        // Leaving from back, prevC already holds its products, so only previous is corrected and c
        // is overwritten on the next pass. Otherwise the swap makes the products of from the
        // previous ones.
        if (leavingFromBack)
            previous = back;
        else
            std::swap(c, prevC);
        current = next;
    }
    if (tri) *tri = current;
    // Reached only with a triangle found: a failed walk or one that ends outside leaves the
    // remembered triangle alone.
    rememberFoundTriangle(current);
    // Only a vertex or an edge moves the position.
    if (snapX && snapY && ((edge && *edge < 3) || (vertex && *vertex < 3)))
        snapToLocation(current, x, y, vertex, edge, snapX, snapY);
    return VelkSurfaceStatus::kOk;
}

VelkSurfaceStatus::Status VelkSurfaceTinImp::findTriangleAtXY(double x, double y, std::uint32_t* tri, Position* vertex,
                                                              Edge* edge, std::uint32_t hint, double* snapX,
                                                              double* snapY, bool* clearOfEdges)
{
    if (getNumberOfTriangles() == 0) return VelkSurfaceStatus::kNoTriangles;
    // Positions outside the range box are answered before a start is chosen, at no cost in steps.
    if (isOutsideRangeBox(x, y)) return VelkSurfaceStatus::kOutsideSurface;
    double cross[3];
    bool known = false;
    const std::uint32_t start = startTriangleOfWalk(hint, x, y, cross, known);
    if (start == kNoIndex) return VelkSurfaceStatus::kOutsideSurface;
    // The result is ignored because walkFrom tests the signs itself; only the filled products
    // matter.
    if (!known) crossProductsAt(start, x, y, cross);
    return walkFrom(start, cross, x, y, tri, vertex, edge, snapX, snapY, nullptr, clearOfEdges);
}

// Walks from exactly the given triangle, with no range box test, hint check or start index, and
// reports the edges crossed. start must name a triangle of the network, since its record is read
// in place.
VelkSurfaceStatus::Status VelkSurfaceTinImp::walkToPosition(std::uint32_t start, double x, double y, std::uint32_t* tri,
                                                            Position* vertex, Edge* edge, double* snapX, double* snapY,
                                                            std::uint64_t* stepsTaken)
{
    double cross[3];
    crossProductsAt(start, x, y, cross);
    return walkFrom(start, cross, x, y, tri, vertex, edge, snapX, snapY, stepsTaken, nullptr);
}

// Moves the position to its foot on the found edge, or else onto the found vertex; the edge takes
// precedence when both are set. With neither set, snapX and snapY are not written.
void VelkSurfaceTinImp::snapToLocation(std::uint32_t tri, double x, double y, Position* vertex, Edge* edge,
                                       double* snapX, double* snapY)
{
    const VelkSurfaceTinTriangle& t = *triangleRecord(tri);
    if (edge && *edge < 3) {
        const VelkSurfaceTinPoint& s = *pointRecord(t.m_points[*edge]);
        const VelkSurfaceTinPoint& f = *pointRecord(t.m_points[(*edge + 1) % 3]);
        const KoGeVector2d dir(f.m_x - s.m_x, f.m_y - s.m_y);
        const double len = dir.length();
        // The distance from s to the foot, measured along the edge. For the edge (0,0) to (4,0)
        // and position (1,0.1) it is 4 / 4 = 1, which gives the snapped point (1,0).
        const double along = dir.dotProduct(KoGeVector2d(x - s.m_x, y - s.m_y)) / len;
        // A foot before the start or past the end is held to that corner, and the corner is
        // reported as vertex too; edge keeps its value, so both can be set afterwards.
        if (along <= 0.0) {
            *snapX = s.m_x, *snapY = s.m_y;
            if (vertex) *vertex = static_cast<Position>(*edge);
        } else if (along >= len) {
            *snapX = f.m_x, *snapY = f.m_y;
            if (vertex) *vertex = static_cast<Position>((*edge + 1) % 3);
        } else {
            *snapX = s.m_x + along * dir.x / len;
            *snapY = s.m_y + along * dir.y / len;
        }
    } else if (vertex && *vertex < 3) {
        const VelkSurfaceTinPoint& v = *pointRecord(t.m_points[*vertex]);
        *snapX = v.m_x;
        *snapY = v.m_y;
    }
}

// Finds a network point only where the position lies within the vertex tolerance. No edge is asked
// for, so edges are not examined, and point is kNoIndex on each return other than kOk.
VelkSurfaceStatus::Status VelkSurfaceTinImp::findPointAtXY(double x, double y, std::uint32_t* point)
{
    if (point) *point = kNoIndex;
    std::uint32_t tri = kNoIndex;
    Position vertex = VelkSurfaceTin::kNoTrianglePoint;
    const auto st = findTriangleAtXY(x, y, &tri, &vertex, nullptr);
    if (st != VelkSurfaceStatus::kOk) return st;
    if (tri == kNoIndex || vertex >= 3) return VelkSurfaceStatus::kNoPointFound;
    if (point) *point = triangleRecord(tri)->m_points[vertex];
    return VelkSurfaceStatus::kOk;
}

VelkSurfaceStatus::Status VelkSurfaceTinImp::findPointAtXY(double x, double y, std::uint32_t* point, double tolerance)
{
    std::uint32_t tri = kNoIndex;
    Position vertex = VelkSurfaceTin::kNoTrianglePoint;
    Edge edge = VelkSurfaceTin::kNoTriangleEdge;
    const auto st = findTriangleAtXY(x, y, &tri, &vertex, &edge);
    if (st != VelkSurfaceStatus::kOk) return st;
    const VelkSurfaceTinTriangle t = *triangleRecord(tri);
    // A vertex found by the walk is accepted at once, without comparing it with the tolerance
    // argument.
    if (vertex < 3) {
        if (point) *point = t.m_points[vertex];
        return VelkSurfaceStatus::kOk;
    }
    KoGePoint3d corners[3];
    getPoints(tri, corners);
    const KoGePoint3d p(x, y, 0.0);
    std::uint32_t nearest = 0;
    double best = VelkGeUtils::distance2d(p, corners[0]);
    for (std::uint32_t k = 1; k < 3; ++k) {
        const double d = VelkGeUtils::distance2d(p, corners[k]);
        // Equal distances go to the later corner: 3, 3, 5 picks corner 1.
        if (d <= best) best = d, nearest = k;
    }
    // The nearest corner is written even when it is beyond the tolerance, so the status, not
    // point, tells whether it counts. A distance equal to the tolerance is accepted.
    if (point) *point = t.m_points[nearest];
    return best > tolerance ? VelkSurfaceStatus::kNoPointFound : VelkSurfaceStatus::kOk;
}

VelkSurfaceStatus::Status VelkSurfaceTinImp::findEdgeAtXY(double x, double y, std::uint32_t* tri, Edge* edge,
                                                          double tolerance)
{
    if (tri) *tri = kNoIndex;
    if (edge) *edge = VelkSurfaceTin::kNoTriangleEdge;
    std::uint32_t found = kNoIndex;
    Position v = VelkSurfaceTin::kNoTrianglePoint;
    Edge e = VelkSurfaceTin::kNoTriangleEdge;
    // Any reason for not finding a triangle, an empty network included, becomes kNoEdgeFound.
    if (findTriangleAtXY(x, y, &found, &v, &e) != VelkSurfaceStatus::kOk) return VelkSurfaceStatus::kNoEdgeFound;
    // Also entered when the position is on a vertex, as the walk then reports no edge. An edge the
    // walk did report is returned without regard to tolerance.
    if (e >= 3) {
        // Signed distances from the edge lines: the smallest wins, ties to the lower edge.
        KoGePoint3d c[3];
        getPoints(found, c);
        double best = 0.0;
        for (std::uint32_t k = 0; k < 3; ++k) {
            const KoGePoint3d& s = c[k];
            const KoGePoint3d& f = c[(k + 1) % 3];
            const double len = VelkGeUtils::distance2d(s, f);
            // Positive on the inner side. In the triangle (0,0), (4,0), (0,4), position (1,0.5) is
            // 0.5 from edge 0, about 1.77 from edge 1 and 1 from edge 2, so edge 0 wins.
            const double d = ((f.x - s.x) * (y - s.y) - (f.y - s.y) * (x - s.x)) / len;
            if (k == 0 || d < best) best = d, e = static_cast<Edge>(k);
        }
        // A distance equal to the tolerance is refused: the 0.5 above passes with 0.6 but not with
        // 0.5.
        if (!(best < tolerance)) return VelkSurfaceStatus::kNoEdgeFound;
    }
    if (tri) *tri = found;
    if (edge) *edge = e;
    return VelkSurfaceStatus::kOk;
}

// Passes no vertex or edge, so the walk skips that classification. tri and corners are written
// only on success.
VelkSurfaceStatus::Status VelkSurfaceTinImp::findTriangleAtXY(double x, double y, std::uint32_t* tri,
                                                              KoGePoint3d* corners)
{
    std::uint32_t found = kNoIndex;
    const auto st = findTriangleAtXY(x, y, &found, nullptr, nullptr);
    if (st != VelkSurfaceStatus::kOk) return st;
    if (tri) *tri = found;
    if (corners) getPoints(found, corners);
    return st;
}

// Carries a location over from a triangle flagged deleted to an unflagged one holding the same
// vertex or edge, renumbered for that triangle. A location in the interior of a deleted triangle
// has no such counterpart and gives false. The outputs are written only if all three are passed;
// without them the result is a plain visibility test.
bool VelkSurfaceTinImp::findVisibleTriangleAtLocation(std::uint32_t tri, Position vertex, Edge edge,
                                                      std::uint32_t* outTri, Position* outVertex, Edge* outEdge)
{
    const bool write = outTri && outVertex && outEdge;
    const auto answer = [&](std::uint32_t t, Position v, Edge e) {
        if (write) *outTri = t, *outVertex = v, *outEdge = e;
        return true;
    };
    if (!getDeletedFlag(tri)) return answer(tri, vertex, edge);
    if (vertex < 3) {
        const std::uint32_t point = triangleRecord(tri)->m_points[vertex];
        std::uint32_t t = getNeighborAroundPoint(tri, point, VelkSurfaceTin::kCounterClockwise);
        // Ends at a missing neighbour, back at tri, or after as many turns as there are records,
        // so damaged links cannot hold it forever.
        for (std::uint32_t guard = 0; t != kNoIndex && t != tri && guard < m_records->triangleCount(); ++guard) {
            if (!getDeletedFlag(t))
                return answer(t, findPointIndexFromPoint(t, point), VelkSurfaceTin::kNoTriangleEdge);
            t = getNeighborAroundPoint(t, point, VelkSurfaceTin::kCounterClockwise);
        }
        return false;
    }
    if (edge < 3) {
        // An edge belongs to at most two triangles, so the one neighbour is the only other
        // candidate.
        const std::uint32_t nb = getNeighborTriangleFromEdge(tri, edge);
        if (nb != kNoIndex && !getDeletedFlag(nb))
            return answer(nb, VelkSurfaceTin::kNoTrianglePoint, findEdgeFacingNeighbor(nb, tri));
    }
    return false;
}

VelkSurfaceStatus::Status VelkSurfaceTinImp::findVisibleTriangleAtVertex(Position vertex, std::uint32_t tri,
                                                                         std::uint32_t* outTri, Position* outVertex)
{
    const std::uint32_t point = findPointFromPointIndex(tri, vertex);
    std::vector<std::uint32_t> star;
    // An invalid vertex leaves the star empty and so ends in the same kInvalidPoint as a point
    // whose triangles are all flagged deleted. outVertex is not written then.
    if (point != kNoIndex) findTrianglesAtPoint(point, star);
    for (const std::uint32_t t : star) {
        if (getDeletedFlag(t)) continue;
        if (outTri) *outTri = t;
        if (outVertex) *outVertex = findPointIndexFromPoint(t, point);
        return VelkSurfaceStatus::kOk;
    }
    if (outTri) *outTri = kNoIndex;
    return VelkSurfaceStatus::kInvalidPoint;
}

bool VelkSurfaceTinImp::findEdgeJoiningLocations(std::uint32_t tri1, Position vertex1, Edge edge1, std::uint32_t tri2,
                                                 Position vertex2, Edge edge2, std::uint32_t* tri, Edge* edge)
{
    if (tri) *tri = kNoIndex;
    if (edge) *edge = VelkSurfaceTin::kNoTriangleEdge;
    // Each location must be on a vertex or an edge; one in a triangle's interior cannot be joined
    // by an edge.
    if ((vertex1 >= 3 && edge1 >= 3) || (vertex2 >= 3 && edge2 >= 3)) return false;
    const auto give = [&](std::uint32_t t, Edge e) {
        if (tri) *tri = t;
        if (edge) *edge = e;
        return true;
    };
    if (vertex1 < 3 && vertex2 < 3)
        return findConnectingEdge(findPointFromPointIndex(tri1, vertex1), findPointFromPointIndex(tri2, vertex2), tri,
                                  edge);
    if (vertex1 < 3 || vertex2 < 3) {
        // A vertex and an edge: the vertex must be one of the edge's ends.
        const bool firstIsVertex = vertex1 < 3;
        const std::uint32_t point =
            firstIsVertex ? findPointFromPointIndex(tri1, vertex1) : findPointFromPointIndex(tri2, vertex2);
        const std::uint32_t edgeTri = firstIsVertex ? tri2 : tri1;
        const Edge e = firstIsVertex ? edge2 : edge1;
        std::uint32_t a, b;
        endPointsOfEdge(edgeTri, e, a, b);
        return (point == a || point == b) && give(edgeTri, e);
    }
    // Two edge locations are joined only if they are on the same edge, named either from one
    // triangle or from the two sides. In the second case the answer is given as tri1 sees it.
    if (tri1 == tri2) return edge1 == edge2 && give(tri1, edge1);
    return getNeighborTriangleFromEdge(tri1, edge1) == tri2 && findEdgeFacingNeighbor(tri2, tri1) == edge2 &&
           give(tri1, edge1);
}

bool VelkSurfaceTinImp::pointIsVisible(std::uint32_t point)
{
    // A removed point's owner field is a list link: ownerTriangle never reads it as a triangle.
    const std::uint32_t owner = ownerTriangle(point);
    if (owner == kNoIndex) return false;
    // The owner may itself be flagged deleted, so the search goes round the point for any
    // unflagged triangle; the null outputs ask only for yes or no.
    return findVisibleTriangleAtLocation(owner, findPointIndexFromPoint(owner, point), VelkSurfaceTin::kNoTriangleEdge,
                                         nullptr, nullptr, nullptr);
}

bool VelkSurfaceTinImp::isVisiblePoint(double x, double y)
{
    std::uint32_t point = kNoIndex;
    // The order matters: point is a valid index only once the lookup has returned kOk.
    return findPointAtXY(x, y, &point) == VelkSurfaceStatus::kOk && pointIsVisible(point);
}

// Both positions must lie on network points within the vertex tolerance; a position merely near an
// edge or inside a triangle gives false.
bool VelkSurfaceTinImp::pointsConnected(double x1, double y1, double x2, double y2)
{
    std::uint32_t p1 = kNoIndex, p2 = kNoIndex;
    if (findPointAtXY(x1, y1, &p1) != VelkSurfaceStatus::kOk || findPointAtXY(x2, y2, &p2) != VelkSurfaceStatus::kOk)
        return false;
    return findConnectingEdge(p1, p2, nullptr, nullptr);
}

std::unique_ptr<VelkSurfaceTriangleLoc> VelkSurfaceTinImp::getTriangleLocAtXY(double x, double y)
{
    std::uint32_t tri = kNoIndex;
    Position vertex = VelkSurfaceTin::kNoTrianglePoint;
    Edge edge = VelkSurfaceTin::kNoTriangleEdge;
    if (findTriangleAtXY(x, y, &tri, &vertex, &edge) != VelkSurfaceStatus::kOk) return nullptr;
    std::uint32_t visible = kNoIndex;
    // Replaces vertex and edge with their indices in the visible triangle, so they match the
    // triangle passed on below. Null is returned when the position is outside the surface or only
    // deleted triangles hold it.
    if (!findVisibleTriangleAtLocation(tri, vertex, edge, &visible, &vertex, &edge)) return nullptr;
    // The elevation comes from the visible triangle, while x and y stay as given, not snapped to
    // the vertex or edge.
    return std::make_unique<VelkSurfaceTinTriangleLoc>(x, y, findElevationAtXYInTriangle(x, y, visible), visible, edge,
                                                       vertex, this);
}
