/*
 * Places an x, y position in a TIN triangle and moves that place from triangle to triangle. A
 * place is a triangle index with a vertex code, an edge code or neither; a code of 3 or more means
 * none. The constructor finds it through locate(), and the navigation methods return new places,
 * while moveToTriangle() rewrites this one. A walk along a direction alternates two calls:
 * getNextLocAlongDirection() goes to the far side of the current triangle, then getNeighborLoc()
 * changes over to the triangle beyond that edge. At a vertex, getNextLocAroundPoint() turns
 * through the triangles instead.
 */
#include "tin/VelkSurfaceTinTriangleLoc.h"

#include <cmath>

#include "VelkSurfaceTolerances.h"
#include "foundation/VelkBitArray.h"
#include "platform/geometry/KoGePoint2d.h"
#include "platform/geometry/KoGeVector2d.h"
#include "tin/VelkSurfaceTinImp.h"
#include "tin/VelkSurfaceTinTriangleServices.h"

namespace {

using Loc = VelkSurfaceTinTriangleLoc;
using LocPtr = std::unique_ptr<VelkSurfaceTriangleLoc>;

// Bound of the side tests of getNextLocAlongDirection and of its normal test: a vertex this close
// to the direction's line lies on it, and a normal this short in plan has no downhill direction.
constexpr double kSideBound = 1e-6;

// How a ray from a position leaves its triangle: across an edge or through a vertex (3 = none).
struct Exit {
    // At most one of the two is set; both at 3 mean that the ray finds no way on through this
    // triangle.
    std::uint32_t edge = 3;
    std::uint32_t vertex = 3;
};

// c[k] > 0: vertex k lies right of the direction; ahead[k]: it lies ahead of the position.
struct Sides {
    // Cross product of the offset to vertex k with the direction: for direction (1, 0), a vertex
    // at offset (2, -1) gives 2 * 0 - (-1) * 1 = 1, so it lies right. The value grows with the
    // direction's length, so kSideBound is a plain distance only for a unit direction.
    double c[3];
    bool ahead[3];
    bool onLineAhead(std::uint32_t k) const { return std::fabs(c[k]) <= kSideBound && ahead[k]; }
};

// The ray can cross only the edge opposite v, which has code a and runs from a to b. Failing that,
// it may run along one of the two edges at v and reach the other end.
Exit exitFromVertex(const Sides& s, std::uint32_t v)
{
    const std::uint32_t a = (v + 1) % 3, b = (v + 2) % 3;
    if (s.c[a] > kSideBound && s.c[b] < -kSideBound) return {a, 3};
    if (s.onLineAhead(a)) return {3, a};
    if (s.onLineAhead(b)) return {3, b};
    return {};
}

Exit exitFromEdge(const Sides& s, std::uint32_t k)
{
    // The edge the position lies on is not a candidate, so a ray that points out of the triangle
    // across it finds no edge to leave by.
    const std::uint32_t start = k, end = (k + 1) % 3, opposite = (k + 2) % 3;
    if (s.c[end] > kSideBound && s.c[opposite] < -kSideBound) return {end, 3};
    if (s.c[opposite] > kSideBound && s.c[start] < -kSideBound) return {opposite, 3};
    for (const std::uint32_t v : {end, opposite, start})
        if (s.onLineAhead(v)) return {3, v};
    return {};
}

// The second vertex of each edge is tested against +bound, not -bound: a vertex a hair left of the
// line still lets the ray leave across the edge that starts right of it.
Exit exitFromInside(const Sides& s)
{
    // Example: in the triangle (0,0), (4,0), (0,4), a ray from (1,1) along (1,0) has c = 1, 1, -3.
    // Edge 0 fails because vertex 1 is also right; edge 1 goes from right to left and is the exit.
    for (std::uint32_t k = 0; k < 3; ++k)
        if (s.c[k] > kSideBound && s.c[(k + 1) % 3] < kSideBound) return {k, 3};
    for (std::uint32_t v = 0; v < 3; ++v)
        if (s.onLineAhead(v)) return {3, v};
    return {};
}

} // namespace

VelkSurfaceTinTriangleLoc::VelkSurfaceTinTriangleLoc(VelkSurfaceTinImp* imp, const std::uint32_t* hintPoint, double x,
                                                     double y, const KoGeVector2d* direction,
                                                     std::vector<VelkSurfaceTinTriangleLoc>* records,
                                                     VelkBitArray* flags, bool useLocatedPosition, bool isStart,
                                                     VelkSurfaceTinTriangleServices* services, bool* clearOfEdges)
{
    // Cleared before any return, because the hint and services paths of locate() do not fill it.
    if (clearOfEdges) *clearOfEdges = false;
    if (!imp) return;
    m_imp = imp;
    m_x = x;
    m_y = y;
    locate(hintPoint, direction, useLocatedPosition, isStart, services, clearOfEdges);
    if (!isStart || !isValid()) return;
    if (records) {
        // The flag belongs to the index the new record is about to take, so it must be set before
        // push_back() changes the size.
        if (flags) flags->set(records->size(), false);
        records->push_back(*this);
    }
}

void VelkSurfaceTinTriangleLoc::locate(const std::uint32_t* hintPoint, const KoGeVector2d* direction,
                                       bool useLocatedPosition, bool isStart, VelkSurfaceTinTriangleServices* services,
                                       bool* clearOfEdges)
{
    const double x = m_x, y = m_y;
    std::uint32_t tri = kNoIndex;
    Position vertex = VelkSurfaceTin::kNoTrianglePoint;
    Edge edge = VelkSurfaceTin::kNoTriangleEdge;
    // The hint is ours (the previous segment's end point), but an index past the point records is
    // still passed over rather than read.
    const std::uint32_t hint = hintPoint ? *hintPoint : kNoIndex;
    if (hint != kNoIndex && hint < m_imp->records().pointCount()) {
        const VelkSurfaceTinPoint& p = *m_imp->pointRecord(hint);
        // Compared exactly: the hint serves only for the point's own coordinates, and any
        // difference falls through to the search.
        if (p.m_x == x && p.m_y == y &&
            m_imp->findTriangleAtPoint(hint, &tri, &vertex, &edge) == VelkSurfaceStatus::kOk) {
            m_triangle = tri, m_vertex = vertex, m_edge = edge;
            m_z = m_imp->findElevationAtXYInTriangle(x, y, tri);
            return;
        }
    }
    double locatedX = x, locatedY = y;
    // With services enabled, the search uses their entry 1 for a start and entry 2 otherwise.
    // locatedX and locatedY then stay at x and y, so the choices about the located position below
    // change nothing.
    VelkSurfaceStatus::Status st;
    if (services && services->enableCount() > 0)
        st = services->findTriangleAtXY(x, y, &tri, &vertex, &edge, &services->startTriangles()[isStart ? 1 : 2]);
    else
        st = m_imp->findTriangleAtXY(x, y, &tri, &vertex, &edge, tri, &locatedX, &locatedY, clearOfEdges);
    if (st != VelkSurfaceStatus::kOk) return;
    m_triangle = tri;
    if (vertex < 3) {
        // A position snapped onto an end of its edge keeps the edge code: the vertex wins.
        m_vertex = vertex;
        m_edge = VelkSurfaceTin::kNoTriangleEdge;
        // A vertex hit takes the point record's coordinates and elevation, whatever
        // useLocatedPosition says.
        const VelkSurfaceTinPoint& p = *m_imp->pointRecord(m_imp->triangleRecord(tri)->m_points[vertex]);
        m_x = p.m_x, m_y = p.m_y, m_z = p.m_z;
        return;
    }
    m_edge = edge;
    if (useLocatedPosition) {
        m_x = locatedX, m_y = locatedY;
    } else if (isStart && edge < 3 && direction && (std::fabs(locatedX - x) > 1e-8 || std::fabs(locatedY - y) > 1e-8) &&
               startEdgeFacesAway(*direction)) {
        // The place now counts as inside the triangle, and it keeps the caller's x and y rather
        // than the located ones.
        m_edge = VelkSurfaceTin::kNoTriangleEdge;
    }
    // Must follow the choice of position, since the elevation belongs to the final m_x and m_y.
    m_z = m_imp->findElevationAtXYInTriangle(m_x, m_y, tri);
}

// Both ends of the start's edge lie strictly left of the walk direction: the walk runs beside
// the edge, inside the triangle, and must not step across it. Only signs are taken, so neither
// the direction nor the vectors to the ends need unit length.
bool VelkSurfaceTinTriangleLoc::startEdgeFacesAway(const KoGeVector2d& d) const
{
    KoGePoint3d a, b;
    m_imp->endPointsOfEdge(m_triangle, m_edge, a, b);
    const KoGeVector2d u(a.x - m_x, a.y - m_y), w(b.x - m_x, b.y - m_y);
    return d.x * u.y - d.y * u.x > 0.0 && d.x * w.y - d.y * w.x > 0.0;
}

bool VelkSurfaceTinTriangleLoc::hasRecord() const
{
    return m_imp && m_triangle < m_imp->records().triangleCount();
}

std::uint32_t VelkSurfaceTinTriangleLoc::getPointIndex() const
{
    if (m_vertex >= 3 || !hasRecord()) return kNoIndex;
    std::uint32_t v[3];
    m_imp->getPoints(m_triangle, &v[0], &v[1], &v[2]);
    return v[m_vertex];
}

// Names the same spot from another triangle: an edge code becomes the facing edge's, a vertex code
// the position of the same point there. A place inside its triangle cannot move. On failure the
// place is unchanged.
bool VelkSurfaceTinTriangleLoc::moveToTriangle(std::uint32_t newTriangle)
{
    if (newTriangle == m_triangle) return true;
    if (newTriangle == kNoIndex || !hasRecord() || newTriangle >= m_imp->records().triangleCount()) return false;
    if (m_edge < 3) {
        if (m_imp->getNeighborTriangleFromEdge(m_triangle, m_edge) != newTriangle) return false;
        const Edge facing = m_imp->findEdgeFacingNeighbor(newTriangle, m_triangle);
        if (facing >= 3) return false;
        m_edge = facing;
    } else if (m_vertex < 3) {
        // The new triangle need only contain the point, not share an edge. getPointIndex() reads
        // m_triangle, so that is replaced last.
        const Position at = m_imp->findPointIndexFromPoint(newTriangle, getPointIndex());
        if (at >= 3) return false;
        m_vertex = at;
    } else {
        return false;
    }
    m_triangle = newTriangle;
    return true;
}

bool VelkSurfaceTinTriangleLoc::isSameLocation(const VelkSurfaceTinTriangleLoc& other) const
{
    const double m = VelkSurfaceTolerances::getPointLiesOnPoint();
    const double dx = m_x - other.m_x, dy = m_y - other.m_y;
    const bool close = -m <= dx && dx <= m && -m <= dy && dy <= m;
    VelkSurfaceTinTriangleLoc moved = *this;
    if (!moved.moveToTriangle(other.m_triangle)) return false;
    // At a vertex the codes decide alone; the distance is not consulted.
    if (moved.m_vertex < 3) return moved.m_vertex == other.m_vertex;
    // Without this test, a place inside the triangle and one at a vertex could match when close,
    // as neither need have an edge code.
    if (moved.m_edge >= 3 && other.m_vertex < 3) return false;
    return moved.m_edge == other.m_edge && close;
}

bool VelkSurfaceTinTriangleLoc::isSameLocation(const VelkSurfaceTriangleLoc& other) const
{
    const auto* tinOther = dynamic_cast<const VelkSurfaceTinTriangleLoc*>(&other);
    return tinOther && isSameLocation(*tinOther);
}

bool VelkSurfaceTinTriangleLoc::isEqual(const VelkSurfaceTriangleLoc& other) const
{
    const auto* tinOther = dynamic_cast<const VelkSurfaceTinTriangleLoc*>(&other);
    // Stricter than isSameLocation(), which also accepts the same spot named from a different
    // triangle.
    return tinOther && tinOther->m_triangle == m_triangle && isSameLocation(*tinOther);
}

LocPtr VelkSurfaceTinTriangleLoc::clone() const
{
    return std::make_unique<Loc>(*this);
}

bool VelkSurfaceTinTriangleLoc::getTrianglePoints(KoGePoint3d* p0, KoGePoint3d* p1, KoGePoint3d* p2) const
{
    if (!hasRecord()) return false;
    std::uint32_t v[3];
    m_imp->getPoints(m_triangle, &v[0], &v[1], &v[2]);
    bool read = true;
    KoGePoint3d* out[3] = {p0, p1, p2};
    for (int k = 0; k < 3; ++k) {
        KoGePoint3d p;
        read = m_imp->getCoordinates(v[k], p.x, p.y, p.z);
        if (out[k]) *out[k] = p;
    }
    return read;
}

bool VelkSurfaceTinTriangleLoc::isTriangleVisible() const
{
    return hasRecord() && !m_imp->getDeletedFlag(m_triangle);
}

bool VelkSurfaceTinTriangleLoc::getPointProcessedFlag() const
{
    const std::uint32_t point = getPointIndex();
    // The flag sits on the point record, so places at this vertex share it whichever triangle they
    // name.
    return point != kNoIndex && (m_imp->pointRecord(point)->m_flags & VelkSurfaceTinPoint::kProcessed) != 0;
}

void VelkSurfaceTinTriangleLoc::setPointProcessedFlag(bool on)
{
    const std::uint32_t point = getPointIndex();
    if (point == kNoIndex) return;
    std::uint32_t& flags = m_imp->pointRecord(point)->m_flags;
    flags = on ? (flags | VelkSurfaceTinPoint::kProcessed) : (flags & ~VelkSurfaceTinPoint::kProcessed);
}

bool VelkSurfaceTinTriangleLoc::getEdgePoints(KoGePoint3d* start, KoGePoint3d* end) const
{
    if (m_edge >= 3 || !hasRecord()) return false;
    std::uint32_t a, b;
    m_imp->endPointsOfEdge(m_triangle, m_edge, a, b);
    KoGePoint3d pa, pb;
    m_imp->getCoordinates(a, pa.x, pa.y, pa.z);
    const bool read = m_imp->getCoordinates(b, pb.x, pb.y, pb.z);
    if (start) *start = pa;
    if (end) *end = pb;
    return read;
}

std::unique_ptr<VelkSurfaceTinTriangleLoc> VelkSurfaceTinTriangleLoc::vertexLoc(std::uint32_t triangle,
                                                                                std::uint32_t position) const
{
    // Nothing is checked here: callers must have made sure of m_imp and the triangle.
    const KoGePoint3d p = m_imp->getPoint3d(m_imp->findPointFromPointIndex(triangle, position));
    return std::make_unique<Loc>(p.x, p.y, p.z, triangle, VelkSurfaceTin::kNoTriangleEdge,
                                 static_cast<Position>(position), m_imp);
}

LocPtr VelkSurfaceTinTriangleLoc::getEdgeStartLoc() const
{
    if (m_edge >= 3 || !hasRecord()) return nullptr;
    // Edge k starts at vertex k, so the edge code serves as a vertex position.
    return vertexLoc(m_triangle, m_edge);
}

LocPtr VelkSurfaceTinTriangleLoc::getEdgeEndLoc() const
{
    if (m_edge >= 3 || !hasRecord()) return nullptr;
    return vertexLoc(m_triangle, (m_edge + 1) % 3);
}

LocPtr VelkSurfaceTinTriangleLoc::getNeighborLoc(bool evenIfHidden) const
{
    if (m_edge >= 3 || !hasRecord()) return nullptr;
    const std::uint32_t nb = m_imp->getNeighborTriangleFromEdge(m_triangle, m_edge);
    if (nb == kNoIndex || (!evenIfHidden && m_imp->getDeletedFlag(nb))) return nullptr;
    const Edge facing = m_imp->findEdgeFacingNeighbor(nb, m_triangle);
    if (facing >= 3) return nullptr;
    // The position stays; only the triangle and the edge code change.
    return std::make_unique<Loc>(m_x, m_y, m_z, nb, facing, VelkSurfaceTin::kNoTrianglePoint, m_imp);
}

LocPtr VelkSurfaceTinTriangleLoc::getNextLocAroundPoint() const
{
    const std::uint32_t point = getPointIndex();
    if (point == kNoIndex) return nullptr;
    // Crosses the edge that ends at this vertex, which turns counter-clockwise in a
    // counter-clockwise triangle. Hidden triangles are not skipped, and the turn ends with null
    // where there is no neighbor.
    const std::uint32_t nb = m_imp->getNeighborTriangleFromEdge(m_triangle, (m_vertex + 2) % 3);
    if (nb == kNoIndex) return nullptr;
    const Position at = m_imp->findPointIndexFromPoint(nb, point);
    if (at >= 3) return nullptr;
    return vertexLoc(nb, at);
}

LocPtr VelkSurfaceTinTriangleLoc::getEdgeMidpointLoc() const
{
    if (m_vertex >= 3 || !hasRecord()) return nullptr;
    // The same edge that getNextLocAroundPoint() crosses: for vertex 0 it is edge 2.
    const std::uint32_t edge = (m_vertex + 2) % 3;
    KoGePoint3d a, b;
    m_imp->endPointsOfEdge(m_triangle, edge, a, b);
    return std::make_unique<Loc>((a.x + b.x) / 2.0, (a.y + b.y) / 2.0, (a.z + b.z) / 2.0, m_triangle,
                                 static_cast<Edge>(edge), VelkSurfaceTin::kNoTrianglePoint, m_imp);
}

LocPtr VelkSurfaceTinTriangleLoc::getNextLocAlongDirection(double dx, double dy) const
{
    if (!hasRecord() || (std::fabs(dx) < kSideBound && std::fabs(dy) < kSideBound)) return nullptr;
    const KoGeVector3d n = m_imp->getNormal(m_triangle);
    // A level triangle ends the walk here, even with a usable direction.
    if (std::fabs(n.x) < kSideBound && std::fabs(n.y) < kSideBound) return nullptr;
    KoGePoint3d p[3];
    m_imp->getPoints(m_triangle, p);
    Sides sides;
    for (int k = 0; k < 3; ++k) {
        const double ax = p[k].x - m_x, ay = p[k].y - m_y;
        sides.c[k] = ax * dy - ay * dx;
        sides.ahead[k] = ax * dx + ay * dy > 0.0;
    }
    // The vertex code is asked first, so it wins should an edge code be set too.
    const Exit exit = m_vertex < 3 ? exitFromVertex(sides, m_vertex)
                      : m_edge < 3 ? exitFromEdge(sides, m_edge)
                                   : exitFromInside(sides);
    if (exit.vertex < 3) return vertexLoc(m_triangle, exit.vertex);
    if (exit.edge >= 3) return nullptr;
    KoGePoint2d hit;
    if (!m_imp->intersectLineWithEdge(m_triangle, KoGePoint2d(m_x, m_y), KoGePoint2d(m_x + dx, m_y + dy), exit.edge,
                                      hit))
        return nullptr;
    // The new place is on the exit edge but still in this triangle. Repeating the call from (3,1)
    // on edge 1 of the triangle above, again along (1,0), gives null: getNeighborLoc() must come
    // between.
    return std::make_unique<Loc>(hit.x, hit.y, m_imp->findElevationAtXYInTriangle(hit.x, hit.y, m_triangle), m_triangle,
                                 static_cast<Edge>(exit.edge), VelkSurfaceTin::kNoTrianglePoint, m_imp);
}
