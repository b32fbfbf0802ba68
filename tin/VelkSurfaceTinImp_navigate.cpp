/*
 * Answers questions about the surroundings of a vertex: which triangles and points lie around it,
 * which half-edge joins two points, where an open star ends, and how many points of a type there
 * are. Most answers come from turning from triangle to triangle about the vertex. A turn needs a
 * first triangle, taken from the point's owner triangle where there is one and otherwise from a
 * search at its coordinates; a range point starts at a hull edge instead. In a triangle, edge k
 * runs from corner k to corner (k + 1) % 3, and the index arithmetic here builds on that.
 */
#include "tin/VelkSurfaceTinImp.h"

// Every turn around a vertex is bounded by the triangle count: a broken cycle of neighbour links
// ends the turn instead of looping for ever.

std::uint32_t VelkSurfaceTinImp::firstTriangleAtPoint(std::uint32_t point)
{
    std::uint32_t first = kNoIndex;
    return findTriangleAtPoint(point, &first, nullptr, nullptr) == VelkSurfaceStatus::kOk ? first : kNoIndex;
}

// Takes the owner triangle when the point has one, which costs no search and names the point's own
// corner. The fallback goes by position, so there vertex and edge tell how the point's coordinates
// lie in the triangle found. Each output may be null, and hint matters to the fallback alone.
VelkSurfaceStatus::Status VelkSurfaceTinImp::findTriangleAtPoint(std::uint32_t point, std::uint32_t* tri,
                                                                 Position* vertex, Edge* edge, std::uint32_t hint)
{
    const VelkSurfaceTinPoint* p = pointRecord(point);
    if (!p || point >= m_records->pointCount()) return VelkSurfaceStatus::kInvalidPoint;
    const std::uint32_t owner = ownerTriangle(point);
    if (owner != kNoIndex) {
        if (tri) *tri = owner;
        if (vertex) *vertex = findPointIndexFromPoint(owner, point);
        if (edge) *edge = VelkSurfaceTin::kNoTriangleEdge;
        return VelkSurfaceStatus::kOk;
    }
    return findTriangleAtXY(p->m_x, p->m_y, tri, vertex, edge, hint);
}

// Finds the half-edge that runs from p1 to p2, so the order of the arguments picks the side:
// swapped, they give the triangle across the edge. On failure tri and edge are left as they were.
bool VelkSurfaceTinImp::findConnectingEdge(std::uint32_t p1, std::uint32_t p2, std::uint32_t* tri, Edge* edge)
{
    const std::uint32_t start = nextTriangleAtPoint(p1, kNoIndex, VelkSurfaceTin::kCounterClockwise);
    if (start == kNoIndex) return false;
    Turn turn = VelkSurfaceTin::kCounterClockwise;
    std::uint32_t t = start;
    for (std::uint32_t guard = 0; guard <= m_records->triangleCount(); ++guard) {
        const VelkSurfaceTinTriangle& r = *triangleRecord(t);
        const std::uint32_t k = r.findPointIndexFromPoint(p1);
        if (k < 3 && r.m_points[(k + 1) % 3] == p2) {
            if (tri) *tri = t;
            if (edge) *edge = static_cast<Edge>(k);
            return true;
        }
        t = nextTriangleAtPoint(p1, t, turn);
        // The star is open and its counter-clockwise end is reached. The turn goes on clockwise
        // from the start triangle, so the triangles on the other side of it are looked at too.
        if (t == kNoIndex && turn == VelkSurfaceTin::kCounterClockwise) {
            turn = VelkSurfaceTin::kClockwise;
            t = nextTriangleAtPoint(p1, start, turn);
        }
        // Back at the start means a closed star was searched in full; no triangle here means that
        // the clockwise end was reached as well.
        if (t == kNoIndex || t == start) return false;
    }
    return false;
}

// Expects tri to hold a triangle at point and moves it counter-clockwise to the last one before a
// gap. The edge reported ends at point, and nextPoint is where that edge starts.
std::uint32_t VelkSurfaceTinImp::findNextBoundaryEdge(std::uint32_t point, std::uint32_t& tri, Edge& edge,
                                                      std::uint32_t& nextPoint)
{
    // On a closed star the turn arrives back where it started and ends there.
    const std::uint32_t start = tri;
    for (std::uint32_t guard = 0; guard <= m_records->triangleCount(); ++guard) {
        const std::uint32_t next = nextTriangleAtPoint(point, tri, VelkSurfaceTin::kCounterClockwise);
        if (next == kNoIndex || next == start) break;
        tri = next;
    }
    // With point at corner 1 the edge is 0, running from corner 0 to corner 1, and nextPoint is
    // corner 0. If tri does not hold the point, the results are kNoTriangleEdge and kNoIndex.
    const std::uint32_t k = findPointIndexFromPoint(tri, point);
    edge = k < 3 ? static_cast<Edge>((k + 2) % 3) : VelkSurfaceTin::kNoTriangleEdge;
    nextPoint = k < 3 ? triangleRecord(tri)->m_points[(k + 2) % 3] : kNoIndex;
    return nextPoint;
}

// Turns counter-clockwise only, so on an open star the list begins at the first triangle and
// leaves out what lies clockwise of it; findAllTrianglesAtPoint covers both sides. A point without
// triangles gives an empty list and kOk.
VelkSurfaceStatus::Status VelkSurfaceTinImp::findTrianglesAtPoint(std::uint32_t point, std::vector<std::uint32_t>& out)
{
    out.clear();
    const std::uint32_t first = nextTriangleAtPoint(point, kNoIndex, VelkSurfaceTin::kCounterClockwise);
    if (first == kNoIndex) return VelkSurfaceStatus::kOk;
    out.push_back(first);
    std::uint32_t t = nextTriangleAtPoint(point, first, VelkSurfaceTin::kCounterClockwise);
    for (std::uint32_t guard = 0; t != kNoIndex && t != first && guard < m_records->triangleCount(); ++guard) {
        out.push_back(t);
        t = nextTriangleAtPoint(point, t, VelkSurfaceTin::kCounterClockwise);
    }
    return VelkSurfaceStatus::kOk;
}

// A range point's fan runs from one hull edge to the other: counter-clockwise from the half-edge to
// the next range point, clockwise from the half-edge of the previous one.
std::uint32_t VelkSurfaceTinImp::rangeFanStart(std::uint32_t point, Turn turn)
{
    for (std::uint32_t i = 0; i < 4; ++i) {
        if (m_rangePoints[i] != point) continue;
        std::uint32_t tri = kNoIndex;
        // The four range points are read as a ring: for i = 0 the previous one is m_rangePoints[3]
        // and the next is m_rangePoints[1].
        const bool found = turn == VelkSurfaceTin::kClockwise
                               ? findConnectingEdge(m_rangePoints[(i + 3) % 4], point, &tri, nullptr)
                               : findConnectingEdge(point, m_rangePoints[(i + 1) % 4], &tri, nullptr);
        return found ? tri : kNoIndex;
    }
    return kNoIndex;
}

std::uint32_t VelkSurfaceTinImp::startOfTurnAtPoint(std::uint32_t point, Turn turn)
{
    if (point == kNoIndex) return kNoIndex;
    // A range point's star is open, so a turn in one direction meets the whole fan only if it
    // starts at the proper end. For other points the triangle that findTriangleAtPoint reports
    // will do.
    if (getPointType(point) == VelkSurfacePoint::kRangePoint) return rangeFanStart(point, turn);
    std::uint32_t start = kNoIndex;
    return findTriangleAtPoint(point, &start, nullptr, nullptr) == VelkSurfaceStatus::kOk ? start : kNoIndex;
}

bool VelkSurfaceTinImp::enumTrianglesAtPoint(std::uint32_t point, TriangleCallback callback, void* user, Turn turn)
{
    if (!callback) return true;
    return forEachTriangleAtPoint(point, turn, [&](std::uint32_t tri) { return callback(tri, user); });
}

// Reports one point per triangle, the far end of the spoke that the turn meets first. On a closed
// star that names each neighbour once. An open fan of three triangles has four points around it,
// and the one at the end of the last spoke is not reported.
bool VelkSurfaceTinImp::enumPointsAtPoint(std::uint32_t point, PointCallback callback, void* user, Turn turn)
{
    struct Walk {
        VelkSurfaceTinImp* imp;
        std::uint32_t point;
        Turn turn;
        PointCallback callback;
        void* user;
    } walk{this, point, turn, callback, user};
    if (!callback) return true;
    return enumTrianglesAtPoint(
        point,
        [](std::uint32_t tri, void* data) {
            const auto& w = *static_cast<Walk*>(data);
            const VelkSurfaceTinTriangle& t = *w.imp->triangleRecord(tri);
            const std::uint32_t k = t.findPointIndexFromPoint(w.point);
            if (k >= 3) return true;
            // With the vertex at corner 0, a counter-clockwise turn reports corner 1 and a
            // clockwise turn corner 2.
            const std::uint32_t other = t.m_points[(k + (w.turn == VelkSurfaceTin::kCounterClockwise ? 1 : 2)) % 3];
            return w.callback(other, w.user);
        },
        &walk, turn);
}

std::uint32_t VelkSurfaceTinImp::getNumberOfPoints(std::uint32_t typeMask, std::uint32_t* total, std::uint32_t* active,
                                                   std::uint32_t* removed)
{
    const std::uint32_t all = m_records->pointCount();
    const std::uint32_t live = all - m_removedPointCount;
    if (total) *total = all;
    if (active) *active = live;
    if (removed) *removed = m_removedPointCount;
    // A full mask is answered with the total, removed points included, unlike the next case, which
    // starts from the live count.
    if (typeMask == kNoIndex || (typeMask & 0xF) == 0xF) return all;
    // Mask 14 has bits 1, 2 and 3 set and bit 0 clear. It is answered by subtraction, without a
    // walk: 100 points with 10 removed and 4 range points give 86.
    if ((typeMask & 0xF) == 14) {
        // Only the range points that exist are taken off, so a TIN without them cannot underflow.
        std::uint32_t rangePoints = 0;
        for (const std::uint32_t r : m_rangePoints)
            if (r != kNoIndex && r < all) ++rangePoints;
        return live >= rangePoints ? live - rangePoints : 0;
    }
    struct Count {
        VelkSurfaceTinImp* imp;
        std::uint32_t mask;
        std::uint32_t count;
    } count{this, typeMask, 0};
    m_records->enumPoints(
        [](std::uint32_t point, void* data) {
            auto& c = *static_cast<Count*>(data);
            if (c.imp->getPointType(point) & c.mask) ++c.count;
            return true;
        },
        &count, 0xFFFFFFFFu, false);
    return count.count;
}

bool VelkSurfaceTinImp::findConnectingEdgeOppositePoint(std::uint32_t p1, std::uint32_t p2, std::uint32_t* tri,
                                                        std::uint32_t* opposite)
{
    std::uint32_t t = kNoIndex;
    Edge e = VelkSurfaceTin::kNoTriangleEdge;
    if (!findConnectingEdge(p1, p2, &t, &e)) return false;
    if (tri) *tri = t;
    // The corner that is not on the edge: edge 2 runs from corner 2 to corner 0, which leaves
    // corner (2 + 2) % 3 = 1.
    if (opposite) *opposite = triangleRecord(t)->m_points[(e + 2) % 3];
    return true;
}

VelkSurfaceStatus::Status VelkSurfaceTinImp::findAllTrianglesAtPoint(std::uint32_t point,
                                                                     std::vector<std::uint32_t>& out)
{
    out.clear();
    const std::uint32_t first = nextTriangleAtPoint(point, kNoIndex, VelkSurfaceTin::kCounterClockwise);
    if (first == kNoIndex) return VelkSurfaceStatus::kOk;
    out.push_back(first);
    const std::uint32_t bound = m_records->triangleCount();
    std::uint32_t t = nextTriangleAtPoint(point, first, VelkSurfaceTin::kCounterClockwise);
    for (std::uint32_t guard = 0; t != kNoIndex && guard < bound; ++guard) {
        // Meeting the first triangle again means the star is closed. Returning here keeps the
        // clockwise pass from listing the same triangles a second time.
        if (t == first) return VelkSurfaceStatus::kOk;
        out.push_back(t);
        t = nextTriangleAtPoint(point, t, VelkSurfaceTin::kCounterClockwise);
    }
    // An open star: the rest lies clockwise from the first triangle.
    t = nextTriangleAtPoint(point, first, VelkSurfaceTin::kClockwise);
    for (std::uint32_t guard = 0; t != kNoIndex && t != first && guard < bound; ++guard) {
        out.push_back(t);
        t = nextTriangleAtPoint(point, t, VelkSurfaceTin::kClockwise);
    }
    return VelkSurfaceStatus::kOk;
}

// Hands over the half-edge that leaves the point in each triangle, since edge k starts at corner
// k. The last spoke of an open star, which only runs into the point, is therefore not reported.
bool VelkSurfaceTinImp::enumEdgesAtPoint(std::uint32_t point, EdgeCallback callback, void* user, Turn turn)
{
    struct Walk {
        VelkSurfaceTinImp* imp;
        std::uint32_t point;
        EdgeCallback callback;
        void* user;
    } walk{this, point, callback, user};
    if (!callback) return true;
    return enumTrianglesAtPoint(
        point,
        [](std::uint32_t tri, void* data) {
            const auto& w = *static_cast<Walk*>(data);
            const std::uint32_t k = w.imp->findPointIndexFromPoint(tri, w.point);
            if (k >= 3) return true;
            return w.callback({tri, k}, w.user);
        },
        &walk, turn);
}
