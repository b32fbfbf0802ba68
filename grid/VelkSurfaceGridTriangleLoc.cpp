/*
 * Represents a position on a triangulated grid cell and steps it over the surface: along an edge,
 * around a point, into the neighbouring triangle or along a plan direction. The cell's five points
 * are copied at construction, while its flags are read from the grid's record on demand. A step
 * finds the position (0 to 2) of the current edge or vertex code in the triangle's table row,
 * counts on from it modulo 3 and yields a new location. A walk therefore alternates between a move
 * inside one triangle and neighborLoc(), which expresses the same position in the triangle across
 * the edge.
 */
#include "grid/VelkSurfaceGridTriangleLoc.h"

#include <cmath>

#include "VelkSurfaceTolerances.h"
#include "grid/VelkSurfaceGridImp.h"
#include "platform/geometry/KoGeLinearEnt2d.h"
#include "platform/math/VelkGeUtils.h"

namespace {

using Loc = VelkSurfaceGridTriangleLoc;
using LocPtr = std::unique_ptr<VelkSurfaceTriangleLoc>;
using Record = VelkSurfaceGridPointRecord;
constexpr std::uint32_t kNone = Loc::kNone;

// Per triangle id: its cell points counter-clockwise, and the edge code of its edges 0 to 2.
constexpr std::uint32_t kTriangleVertices[8][3] = {{0, 1, 3}, {1, 2, 3}, {0, 2, 3}, {0, 1, 2},
                                                   {0, 4, 3}, {1, 2, 4}, {4, 2, 3}, {0, 1, 4}};
// Entry k joins vertices k and k + 1 of the same row above, so the two tables must change
// together: triangle 4 has the vertices 0, 4, 3 and hence the edges 6 (P0-P4), 9 (P4-P3) and 3
// (P3-P0).
constexpr std::uint32_t kTriangleEdges[8][3] = {{0, 5, 3}, {1, 2, 5}, {4, 2, 3}, {0, 1, 4},
                                                {6, 9, 3}, {1, 8, 7}, {8, 2, 9}, {0, 7, 6}};
// The two triangles of the cell on each inner edge 4 to 9.
constexpr std::uint32_t kInnerEdgePartners[6][2] = {{2, 3}, {0, 1}, {4, 7}, {5, 7}, {5, 6}, {4, 6}};
// Per cell side 0 to 3: the neighbouring cell's offset and the side it shares.
constexpr std::int32_t kSideDi[4] = {0, 1, 0, -1};
constexpr std::int32_t kSideDj[4] = {-1, 0, 1, 0};
constexpr std::uint32_t kFacingSide[4] = {2, 3, 0, 1};
// Per method 0, 1, 2: the triangle that holds each side.
constexpr std::uint32_t kTriangleOfSide[3][4] = {{3, 3, 2, 2}, {0, 1, 1, 0}, {7, 5, 6, 4}};
// Node offsets of corners 0 to 3.
constexpr std::int32_t kCornerDi[4] = {0, 1, 1, 0};
constexpr std::int32_t kCornerDj[4] = {0, 0, 1, 1};
// Bound of the side tests of getNextLocAlongDirection and of its normal test.
constexpr double kSideBound = 1e-6;

bool isTriangleId(std::uint32_t t)
{
    return t < 8;
}

KoGePoint3d halfwayPoint(const KoGePoint3d& a, const KoGePoint3d& b)
{
    return {0.5 * (a.x + b.x), 0.5 * (a.y + b.y), 0.5 * (a.z + b.z)};
}

// A cell index whose neighbours' corners stay within the node limits.
bool hasNeighbourRoom(std::int64_t index)
{
    // The upper bound is exclusive because the cell's far corners sit at index + 1.
    return index >= VelkSurfaceGridImp::kMinIndex && index < VelkSurfaceGridImp::kMaxIndex;
}

LocPtr owned(const Loc& loc)
{
    return loc.isValid() ? std::make_unique<Loc>(loc) : nullptr;
}

// How a ray leaves the triangle: across the edge at a position, through the vertex at a position.
struct Exit {
    std::uint32_t edge = kNone;
    std::uint32_t vertex = kNone;
};

// cross[k] > 0: vertex k lies right of the direction; dot[k] > 0: it lies ahead of the position.
struct Sides {
    double cross[3];
    double dot[3];
    bool onLineAhead(std::uint32_t k) const { return std::fabs(cross[k]) <= kSideBound && dot[k] > 0.0; }
};

// A ray that starts at vertex a leaves through the opposite edge when the other two vertices lie
// clearly on either side of it, b right and c left. Otherwise it may run along one of the two
// edges at a and end at the vertex ahead. An empty Exit means that the ray points out of the
// triangle.
Exit exitFromVertex(const Sides& s, std::uint32_t a)
{
    const std::uint32_t b = (a + 1) % 3, c = (a + 2) % 3;
    if (s.cross[b] > kSideBound && s.cross[c] < -kSideBound) return {b, kNone};
    if (s.onLineAhead(b)) return {kNone, b};
    if (s.onLineAhead(c)) return {kNone, c};
    return {};
}

// The position lies on the edge from start to b, with c as the apex. Heading inward puts b on the
// right and start on the left, so the side on which c falls picks the edge b-c or c-start. A ray
// through c, or along the start edge itself, ends at a vertex; one heading outward finds nothing.
Exit exitFromEdge(const Sides& s, std::uint32_t start)
{
    const std::uint32_t b = (start + 1) % 3, c = (start + 2) % 3;
    if (s.cross[b] > kSideBound && s.cross[c] < -kSideBound) return {b, kNone};
    if (s.cross[c] > kSideBound && s.cross[start] < -kSideBound) return {c, kNone};
    for (const std::uint32_t v : {b, c, start})
        if (s.onLineAhead(v)) return {kNone, v};
    return {};
}

// The second vertex of each edge is tested against +bound: a vertex a hair left of the line still
// lets the ray leave across the edge that starts right of it.
Exit exitFromInside(const Sides& s)
{
    for (std::uint32_t k = 0; k < 3; ++k)
        if (s.cross[k] > kSideBound && s.cross[(k + 1) % 3] < kSideBound) return {k, kNone};
    for (std::uint32_t v = 0; v < 3; ++v)
        if (s.onLineAhead(v)) return {kNone, v};
    return {};
}

} // namespace

// Construction.

VelkSurfaceGridTriangleLoc::VelkSurfaceGridTriangleLoc(double x, double y, double z, VelkSurfaceGridImp* grid,
                                                       const VelkSurfaceGridCell& cell, std::uint32_t triangle,
                                                       Spot spot, std::uint32_t code)
    : m_grid(grid), m_cellData(cell.corner(0).data), m_x(x), m_y(y), m_z(z), m_triangle(triangle)
{
    // Without a grid, a set cell and a known triangle id the location becomes invalid and its
    // points stay unfilled.
    if (!grid || !cell.isSet() || !isTriangleId(triangle)) {
        m_grid = nullptr;
        return;
    }
    cell.corner(0).locator.topLevelCoords(m_cellI, m_cellJ);
    KoGePoint3d corners[4];
    for (int k = 0; k < 4; ++k) VelkSurfaceGridImp::cornerPoint(cell, k, corners[k]);
    for (int k = 0; k < 4; ++k) m_points[k] = corners[k];
    // cellFlags() reads m_grid and m_cellData, so both must be in place by now.
    if (!VelkSurfaceGridImp::midpointOfCorners(corners, cellFlags(), m_points[kMidpoint])) m_points[kMidpoint].z = 0.0;
    if (spot == Spot::kOnEdge) m_edge = code;
    if (spot == Spot::kAtVertex) m_vertex = code;
}

VelkSurfaceGridTriangleLoc::VelkSurfaceGridTriangleLoc(double x, double y, double z, VelkSurfaceGridImp* grid,
                                                       const VelkSurfaceGridCellCorners& cell, std::uint32_t triangle)
    : m_grid(isTriangleId(triangle) ? grid : nullptr), m_cellI(cell.i), m_cellJ(cell.j), m_cellData(cell.cornerData),
      m_x(x), m_y(y), m_z(z), m_triangle(triangle)
{
    for (int k = 0; k < 4; ++k) m_points[k] = cell.corners[k];
    if (!VelkSurfaceGridImp::midpointOfCorners(cell.corners, cell.flags, m_points[kMidpoint]))
        m_points[kMidpoint].z = 0.0;
}

std::uint32_t VelkSurfaceGridTriangleLoc::triangleOfSide(int method, std::uint32_t side)
{
    // An unknown method is treated as method 2, and side is taken modulo 4, so the lookup stays
    // inside the table.
    return kTriangleOfSide[method >= 0 && method <= 2 ? method : 2][side & 3];
}

std::uint32_t VelkSurfaceGridTriangleLoc::cellFlags() const
{
    const Record* record = m_grid ? m_cellData.getRecord() : nullptr;
    return record ? record->flags : 0;
}

// Tables.

std::uint32_t VelkSurfaceGridTriangleLoc::edgePosition(std::uint32_t edgeCode) const
{
    for (std::uint32_t k = 0; k < 3; ++k)
        if (kTriangleEdges[m_triangle][k] == edgeCode) return k;
    return kNone;
}

std::uint32_t VelkSurfaceGridTriangleLoc::vertexPosition(std::uint32_t vertexCode) const
{
    for (std::uint32_t k = 0; k < 3; ++k)
        if (kTriangleVertices[m_triangle][k] == vertexCode) return k;
    return kNone;
}

const KoGePoint3d& VelkSurfaceGridTriangleLoc::vertexPoint(std::uint32_t k) const
{
    // Requires k below 3 and m_triangle below 8, since neither is checked before the lookup.
    return m_points[kTriangleVertices[m_triangle][k]];
}

VelkSurfaceGridTriangleLoc VelkSurfaceGridTriangleLoc::atVertexPosition(std::uint32_t k) const
{
    // The copy keeps the cell and the triangle. Position and codes change together, and the edge
    // code is dropped because a location is at a vertex or on an edge, not both.
    Loc loc(*this);
    const KoGePoint3d& p = vertexPoint(k);
    loc.m_x = p.x, loc.m_y = p.y, loc.m_z = p.z;
    loc.m_vertex = kTriangleVertices[m_triangle][k];
    loc.m_edge = kNone;
    return loc;
}

// vertex must be 0 to 3, as the midpoint lies on no node. Corner 2 of cell (4, 7) is node (5, 8).
void VelkSurfaceGridTriangleLoc::cornerNode(std::uint32_t vertex, std::int32_t& i, std::int32_t& j) const
{
    i = m_cellI + kCornerDi[vertex];
    j = m_cellJ + kCornerDj[vertex];
}

// The interface.

std::unique_ptr<VelkSurfaceTriangleLoc> VelkSurfaceGridTriangleLoc::clone() const
{
    return std::make_unique<Loc>(*this);
}

bool VelkSurfaceGridTriangleLoc::isEqual(const VelkSurfaceTriangleLoc& other) const
{
    const auto* o = dynamic_cast<const Loc*>(&other);
    return o && o->m_grid == m_grid && o->m_cellI == m_cellI && o->m_cellJ == m_cellJ && o->m_triangle == m_triangle &&
           o->m_edge == m_edge && o->m_vertex == m_vertex && o->m_x == m_x && o->m_y == m_y && o->m_z == m_z;
}

bool VelkSurfaceGridTriangleLoc::isSameLocation(const VelkSurfaceTriangleLoc& other) const
{
    const auto* o = dynamic_cast<const Loc*>(&other);
    if (!o) return false;
    const bool sameCell = o->m_cellI == m_cellI && o->m_cellJ == m_cellJ;
    // Points are compared by identity rather than by coordinates: corner 2 of cell (4, 7) and
    // corner 0 of cell (5, 8) both give node (5, 8). A point does not match an edge or inside
    // location, even at equal coordinates.
    if (isAtPoint() || o->isAtPoint()) {
        if (!isAtPoint() || !o->isAtPoint()) return false;
        if (isEqual(*o) || (sameCell && o->m_vertex == m_vertex)) return true;
        // A corner is the corner of every cell around its node; the midpoint belongs to its cell.
        if (m_vertex >= kMidpoint || o->m_vertex >= kMidpoint) return false;
        std::int32_t i, j, oi, oj;
        cornerNode(m_vertex, i, j);
        o->cornerNode(o->m_vertex, oi, oj);
        return i == oi && j == oj;
    }
    const double tol = VelkSurfaceTolerances::m_pointLiesOnPoint;
    // The negated test makes a NaN coordinate count as different.
    if (!(std::fabs(m_x - o->m_x) <= tol && std::fabs(m_y - o->m_y) <= tol)) return false;
    // Inside locations match on cell and plan position; the triangle id is not compared.
    if (isInsideTriangle()) return o->isInsideTriangle() && sameCell;
    if (!o->isOnEdge()) return false;
    if (sameCell) return o->m_edge == m_edge;
    // Across cells only the sides match, each with the facing side of its neighbour.
    if (m_edge >= 4) return false;
    return std::int64_t{o->m_cellI} == std::int64_t{m_cellI} + kSideDi[m_edge] &&
           std::int64_t{o->m_cellJ} == std::int64_t{m_cellJ} + kSideDj[m_edge] && o->m_edge == kFacingSide[m_edge];
}

bool VelkSurfaceGridTriangleLoc::getTrianglePoints(KoGePoint3d* p0, KoGePoint3d* p1, KoGePoint3d* p2) const
{
    if (!isValid()) return false;
    if (p0) *p0 = vertexPoint(0);
    if (p1) *p1 = vertexPoint(1);
    if (p2) *p2 = vertexPoint(2);
    return true;
}

bool VelkSurfaceGridTriangleLoc::isTriangleVisible() const
{
    constexpr std::uint32_t kVisible = Record::kActualCell | Record::kVisibleCell;
    return (cellFlags() & kVisible) == kVisible;
}

// Nodes and cells share one index space here: the midpoint of cell (4, 7) and node (4, 7) both use
// the key (4, 7), with a different mark constant for each.
bool VelkSurfaceGridTriangleLoc::pointMark(std::int32_t& i, std::int32_t& j, std::uint8_t& mark) const
{
    if (!isValid() || !isAtPoint()) return false;
    if (m_vertex == kMidpoint) {
        i = m_cellI, j = m_cellJ, mark = VelkSurfaceGridImp::kMidpointProcessedMark;
        return m_cellData.getRecord() != nullptr;
    }
    cornerNode(m_vertex, i, j);
    mark = VelkSurfaceGridImp::kNodeProcessedMark;
    return m_grid->getPointRecord(i, j, false) != nullptr;
}

bool VelkSurfaceGridTriangleLoc::getPointProcessedFlag() const
{
    std::int32_t i, j;
    std::uint8_t mark;
    return pointMark(i, j, mark) && m_grid->pointMarks().test(i, j, mark);
}

void VelkSurfaceGridTriangleLoc::setPointProcessedFlag(bool on)
{
    std::int32_t i, j;
    std::uint8_t mark;
    if (!pointMark(i, j, mark)) return;
    if (on)
        m_grid->pointMarks().set(i, j, mark);
    else
        m_grid->pointMarks().clear(i, j, mark);
}

bool VelkSurfaceGridTriangleLoc::getEdgePoints(KoGePoint3d* start, KoGePoint3d* end) const
{
    const std::uint32_t k = isValid() && isOnEdge() ? edgePosition(m_edge) : kNone;
    if (k == kNone) return false;
    if (start) *start = vertexPoint(k);
    if (end) *end = vertexPoint((k + 1) % 3);
    return true;
}

std::unique_ptr<VelkSurfaceTriangleLoc> VelkSurfaceGridTriangleLoc::getEdgeStartLoc() const
{
    return owned(edgeStartLoc());
}

std::unique_ptr<VelkSurfaceTriangleLoc> VelkSurfaceGridTriangleLoc::getEdgeEndLoc() const
{
    return owned(edgeEndLoc());
}

std::unique_ptr<VelkSurfaceTriangleLoc> VelkSurfaceGridTriangleLoc::getNeighborLoc(bool evenIfHidden) const
{
    return owned(neighborLoc(evenIfHidden));
}

// Turns counter-clockwise about the vertex: it goes to the middle of the edge that ends there,
// crosses that edge and puts the vertex back as the position. Hidden triangles are included. For
// triangle 1 at P1 the edge ending there is 5, so the next location is triangle 0 at P1.
std::unique_ptr<VelkSurfaceTriangleLoc> VelkSurfaceGridTriangleLoc::getNextLocAroundPoint() const
{
    std::unique_ptr<VelkSurfaceTriangleLoc> mid = getEdgeMidpointLoc();
    if (!mid) return nullptr;
    Loc next = static_cast<const Loc&>(*mid).neighborLoc(true);
    const std::uint32_t k = next.isValid() ? next.edgePosition(next.m_edge) : kNone;
    if (k == kNone) return nullptr;
    // The shared edge runs the other way in the neighbour: the vertex is its start.
    next.m_x = m_x, next.m_y = m_y, next.m_z = m_z;
    next.m_vertex = kTriangleVertices[next.m_triangle][k];
    next.m_edge = kNone;
    return std::make_unique<Loc>(next);
}

std::unique_ptr<VelkSurfaceTriangleLoc> VelkSurfaceGridTriangleLoc::getEdgeMidpointLoc() const
{
    const std::uint32_t k = isValid() && isAtPoint() ? vertexPosition(m_vertex) : kNone;
    if (k == kNone) return nullptr;
    // The edge that ends at the vertex.
    return owned(getTriangleEdgeMidpointLoc((k + 2) % 3));
}

// Moves to where the ray (dx, dy) leaves the current triangle and stays in that triangle; going on
// from there takes getNeighborLoc(). The result is null when the ray points straight out of the
// triangle, and for a zero direction, which leaves every cross and dot product at 0.
std::unique_ptr<VelkSurfaceTriangleLoc> VelkSurfaceGridTriangleLoc::getNextLocAlongDirection(double dx, double dy) const
{
    if (!isValid()) return nullptr;
    const KoGeVector3d normal = VelkGeUtils::getNormal(vertexPoint(0), vertexPoint(1), vertexPoint(2));
    // A horizontal triangle has a normal with x and y of 0, so it gives no next location whatever
    // the direction.
    if (std::fabs(normal.x) < kSideBound && std::fabs(normal.y) < kSideBound) return nullptr;
    Sides s;
    for (std::uint32_t k = 0; k < 3; ++k) {
        const double ex = vertexPoint(k).x - m_x, ey = vertexPoint(k).y - m_y;
        // With the direction (0, 1), a vertex 2 to the right of the position gets 2 * 1 - 0 = 2,
        // positive as Sides expects. The products scale with the direction's length, so kSideBound
        // is a distance only for a unit vector.
        s.cross[k] = ex * dy - ey * dx;
        s.dot[k] = ex * dx + ey * dy;
    }
    Exit exit;
    if (isAtPoint()) {
        const std::uint32_t at = vertexPosition(m_vertex);
        if (at == kNone) return nullptr;
        exit = exitFromVertex(s, at);
    } else if (isOnEdge()) {
        const std::uint32_t at = edgePosition(m_edge);
        if (at == kNone) return nullptr;
        exit = exitFromEdge(s, at);
    } else {
        exit = exitFromInside(s);
    }
    if (exit.vertex != kNone) return owned(atVertexPosition(exit.vertex));
    if (exit.edge == kNone) return nullptr;

    const KoGePoint3d& start = vertexPoint(exit.edge);
    const KoGePoint3d& end = vertexPoint((exit.edge + 1) % 3);
    KoGePoint2d crossing;
    const KoGeLine2d ray(KoGePoint2d(m_x, m_y), KoGeVector2d(dx, dy));
    const KoGeLine2d edgeLine(KoGePoint2d(start.x, start.y), KoGePoint2d(end.x, end.y));
    if (!ray.intersectWith(edgeLine, crossing)) return nullptr;
    // The fraction along the edge on the axis in which it extends more.
    const bool alongX = std::fabs(end.x - start.x) > std::fabs(end.y - start.y);
    // Dividing by the larger extent avoids a zero divisor on an edge that runs along one axis. For
    // an edge from (0, 0, 5) to (10, 2, 10) crossed at x = 4, u is 0.4 and z becomes 5 + 5 * 0.4 =
    // 7.
    const double u = alongX ? (crossing.x - start.x) / (end.x - start.x) : (crossing.y - start.y) / (end.y - start.y);
    Loc loc(*this);
    loc.m_x = crossing.x, loc.m_y = crossing.y, loc.m_z = start.z + (end.z - start.z) * u;
    loc.m_edge = kTriangleEdges[m_triangle][exit.edge];
    loc.m_vertex = kNone;
    return std::make_unique<Loc>(loc);
}

// Value forms.

VelkSurfaceGridTriangleLoc VelkSurfaceGridTriangleLoc::getTriangleEdgeMidpointLoc(std::uint32_t k) const
{
    if (!isValid() || k > 2) return Loc();
    Loc loc(*this);
    const KoGePoint3d m = halfwayPoint(vertexPoint(k), vertexPoint((k + 1) % 3));
    loc.m_x = m.x, loc.m_y = m.y, loc.m_z = m.z;
    loc.m_edge = kTriangleEdges[m_triangle][k];
    loc.m_vertex = kNone;
    return loc;
}

VelkSurfaceGridTriangleLoc VelkSurfaceGridTriangleLoc::getNextEdgeMidpointLoc() const
{
    const std::uint32_t k = isValid() && isOnEdge() ? edgePosition(m_edge) : kNone;
    return k == kNone ? Loc() : getTriangleEdgeMidpointLoc((k + 1) % 3);
}

VelkSurfaceGridTriangleLoc VelkSurfaceGridTriangleLoc::edgeStartLoc() const
{
    const std::uint32_t k = isValid() && isOnEdge() ? edgePosition(m_edge) : kNone;
    return k == kNone ? Loc() : atVertexPosition(k);
}

// Seen from the neighbour across the edge, start and end are swapped, because both triangles run
// counter-clockwise.
VelkSurfaceGridTriangleLoc VelkSurfaceGridTriangleLoc::edgeEndLoc() const
{
    const std::uint32_t k = isValid() && isOnEdge() ? edgePosition(m_edge) : kNone;
    return k == kNone ? Loc() : atVertexPosition((k + 1) % 3);
}

// An inner edge stays in the cell and swaps the triangle through the partner table. A side, 0 to
// 3, leads to the next cell, whose own method decides which triangle holds the shared side. Across
// edge 1 of cell (4, 7) the target is edge 3 of cell (5, 7), in triangle 2, 0 or 4 for method 0, 1
// or 2. The position is carried over unchanged.
VelkSurfaceGridTriangleLoc VelkSurfaceGridTriangleLoc::neighborLoc(bool evenIfHidden) const
{
    if (!isValid() || !isOnEdge() || edgePosition(m_edge) == kNone) return Loc();
    if (m_edge >= 4) {
        if (!evenIfHidden && !isTriangleVisible()) return Loc();
        const std::uint32_t* pair = kInnerEdgePartners[m_edge - 4];
        Loc loc(*this);
        loc.m_triangle = pair[0] == m_triangle ? pair[1] : pair[0];
        return loc;
    }
    const std::int64_t ni = std::int64_t{m_cellI} + kSideDi[m_edge];
    const std::int64_t nj = std::int64_t{m_cellJ} + kSideDj[m_edge];
    if (!hasNeighbourRoom(ni) || !hasNeighbourRoom(nj)) return Loc();
    VelkSurfaceGridCell cell;
    m_grid->cellAtIJ(cell, static_cast<std::int32_t>(ni), static_cast<std::int32_t>(nj));
    if (!evenIfHidden && !cell.isVisible()) return Loc();
    const Record* record = cell.corner(0).data.getRecord();
    const std::uint32_t side = kFacingSide[m_edge];
    // A missing record reads as flags 0, which methodOfFlags() maps to method 2.
    const std::uint32_t triangle = triangleOfSide(methodOfFlags(record ? record->flags : 0), side);
    return Loc(m_x, m_y, m_z, m_grid, cell, triangle, Spot::kOnEdge, side);
}

VelkSurfaceGridTriangleLoc VelkSurfaceGridTriangleLoc::getOppositeVertexLocInNeighbor() const
{
    const Loc neighbour = neighborLoc(false);
    const std::uint32_t k = neighbour.isValid() ? neighbour.edgePosition(neighbour.m_edge) : kNone;
    // Positions k and k + 1 are the ends of the shared edge, so k + 2 is the vertex off it.
    return k == kNone ? Loc() : neighbour.atVertexPosition((k + 2) % 3);
}

// Sorts with at most three comparisons. The edge outputs are positions 0 to 2 in the triangle, not
// the cell's edge codes. With z of 5, 1 and 3 for a, b and c the order is b, c, a, which is still
// counter-clockwise, with low-mid edge 1 and mid-high edge 2.
std::uint32_t VelkSurfaceGridTriangleLoc::getLowMidHighPoints(KoGePoint3d& low, KoGePoint3d& mid, KoGePoint3d& high,
                                                              bool& ccw, std::uint32_t& lowMidEdge,
                                                              std::uint32_t& midHighEdge) const
{
    const KoGePoint3d &a = vertexPoint(0), &b = vertexPoint(1), &c = vertexPoint(2);
    const auto order = [&](const KoGePoint3d& l, const KoGePoint3d& m, const KoGePoint3d& h, bool counterClockwise,
                           std::uint32_t lm, std::uint32_t mh) {
        low = l, mid = m, high = h;
        ccw = counterClockwise;
        lowMidEdge = lm;
        midHighEdge = mh;
    };
    // The non-strict test here and the strict ones below keep tied vertices in the order a, b, c;
    // three equal elevations end in the a, b, c case.
    if (a.z <= b.z) {
        if (a.z > c.z)
            order(c, a, b, true, 2, 0);
        else if (b.z > c.z)
            order(a, c, b, false, 2, 1);
        else
            order(a, b, c, true, 0, 1);
    } else if (b.z > c.z) {
        order(c, b, a, false, 1, 0);
    } else if (a.z > c.z) {
        order(b, c, a, true, 1, 2);
    } else {
        order(b, a, c, false, 0, 2);
    }
    return lowMidEdge;
}
