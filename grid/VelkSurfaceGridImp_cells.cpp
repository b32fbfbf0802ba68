// Cells: building cell values, choosing the cell of a position, sub-cell descent, the triangles of a
// cell, elevations in a cell, the x/y/z range, the visibility tests and the translation of edge and corner
// codes between neighbouring cells.
#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "VelkSurfaceTolerances.h"
#include "grid/VelkSurfaceGridImp.h"

namespace {

using Record = VelkSurfaceGridPointRecord;
using Cell = VelkSurfaceGridCell;

// Turns positions and index pairs into cells, and cells into triangles, elevations and visibility
// answers. A position goes through ijFromXY to an index pair, chooseCellAtNode settles which of
// the cells meeting there counts, and cellAtIJ builds that cell as a value with four corner
// handles. The flags in the record of corner 0 decide how the cell splits into triangles and
// whether it is actual or visible. Corners and edges are numbered 0 to 3 counter-clockwise; 4
// means no edge, no corner, or the midpoint in a triangle table.
constexpr int kNone = 4;

// A cell index that leaves room for the neighbour cells' corners (i - 1 and i + 2 stay in 32 bits).
bool hasNeighbourRoom(std::int32_t index)
{
    return index >= VelkSurfaceGridImp::kMinIndex && index < VelkSurfaceGridImp::kMaxIndex;
}

// Gives x and y alone: z is a fixed 0.0, so the result is a plan position and not a point on the
// surface.
KoGePoint3d halfway(const Cell::Corner& a, const Cell::Corner& b)
{
    return {0.5 * (a.x + b.x), 0.5 * (a.y + b.y), 0.0};
}

// Corners of the triangles of each method, 4 standing for the cell's midpoint.
struct MethodTriangles {
    // Number of rows in use. The two-triangle methods leave the other rows zero-filled, and those
    // must not be read as triangles.
    int count;
    int corners[4][3];
};
// Splits along the diagonal from corner 1 to corner 3. The triangles run counter-clockwise, which
// onInnerSide and the sign test in planeElevation rely on.
constexpr MethodTriangles kMethod1{2, {{0, 1, 3}, {2, 3, 1}}};
// Splits along the other diagonal, from corner 0 to corner 2.
constexpr MethodTriangles kMethod0{2, {{3, 0, 2}, {1, 2, 0}}};
// Each triangle stands on one cell edge and has the midpoint as its last corner.
constexpr MethodTriangles kMethod2{4, {{0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}}};

// With several method bits set the first match wins. The order must stay the same as in
// midpointOfCorners, or the midpoint's elevation would belong to another split than the triangles.
// Null means that no method bit is set, which leaves the cell without triangles.
const MethodTriangles* methodTriangles(std::uint32_t flags)
{
    if (flags & Record::kMethod1) return &kMethod1;
    if (flags & Record::kMethod0) return &kMethod0;
    if (flags & Record::kMethod2) return &kMethod2;
    return nullptr;
}

// The cell edge that joins two corners (edge e runs from corner e - 1 to corner e); 4 for a
// diagonal or a side to the midpoint.
int cellEdgeOf(int from, int to)
{
    if (from == kNone || to == kNone) return kNone;
    // Covers the wrap as well: from corner 3 to corner 0 gives (3 + 1) % 4 = 0, the left edge. The
    // next test finds the same edge when it is run backwards, and the diagonal 1 to 3 fails both.
    if (to == (from + 1) % 4) return to;
    if (from == (to + 1) % 4) return from;
    return kNone;
}

// z of the triangle's plane at (x, y); at a vertex exactly that vertex's elevation.
double planeElevation(const KoGePoint3d& a, const KoGePoint3d& b, const KoGePoint3d& c, double x, double y)
{
    // Returning the stored value avoids the rounding of the plane formula, so triangles that meet
    // at a vertex give the same elevation there.
    for (const KoGePoint3d* v : {&a, &b, &c})
        if (v->x == x && v->y == y) return v->z;
    const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
    const double vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
    // The normal is the cross product of the two sides from a. For a = (0, 0, 0), b = (1, 0, 2), c
    // = (0, 1, 4) it is (-2, -4, 1), and at (0.5, 0.25) the plane gives 0 - (-1 - 1) / 1 = 2.
    const double nx = uy * vz - uz * vy;
    const double ny = uz * vx - ux * vz;
    const double nz = ux * vy - uy * vx;
    // nz is twice the signed plan area. A triangle that is degenerate or runs clockwise falls back
    // to the elevation of a instead of dividing by a tiny or negative number.
    return nz >= 1e-25 ? a.z - ((x - a.x) * nx + (y - a.y) * ny) / nz : a.z;
}

// (x, y) lies within tolerance on the inner side of the directed side a -> b (left, as the cell's
// triangles run counter-clockwise).
bool onInnerSide(const KoGePoint3d& a, const KoGePoint3d& b, double x, double y, double tolerance)
{
    const double ex = b.x - a.x;
    const double ey = b.y - a.y;
    // The cross product equals the distance from the side times the side's length, positive on the
    // left. The tolerance is therefore scaled by the length below, which also spares a division by
    // zero for a side without length.
    const double cross = ex * (y - a.y) - (x - a.x) * ey;
    return cross >= 0.0 || (tolerance > 0.0 && cross >= -tolerance * std::sqrt(ex * ex + ey * ey));
}

// z of the plane of the first triangle holding (x, y) within the tolerance.
bool planeElevationInTriangles(const VelkSurfaceGridCellTriangles& triangles, double x, double y, double tolerance,
                               double& z)
{
    // On a shared side both triangles qualify and the lower index wins. z is written on success
    // alone, so a caller that gets false still has its old value.
    for (int t = 0; t < triangles.count; ++t) {
        const KoGePoint3d &a = triangles.a(t), &b = triangles.b(t), &c = triangles.c(t);
        if (onInnerSide(a, b, x, y, tolerance) && onInnerSide(b, c, x, y, tolerance) &&
            onInnerSide(c, a, x, y, tolerance)) {
            z = planeElevation(a, b, c, x, y);
            return true;
        }
    }
    return false;
}

} // namespace

// Building and choosing cells.

void VelkSurfaceGridImp::cellAtIJ(Cell& cell, std::int32_t i, std::int32_t j)
{
    // Corner k lies at node (i + kDi[k], j + kDj[k]): lower left, lower right, upper right, upper
    // left. The triangle tables, edge codes and neighbour tables depend on this order.
    static constexpr int kDi[4] = {0, 1, 1, 0};
    static constexpr int kDj[4] = {0, 0, 1, 1};
    for (int k = 0; k < 4; ++k) {
        const std::int32_t ci = i + kDi[k];
        const std::int32_t cj = j + kDj[k];
        double x, y;
        nodePosition(ci, cj, x, y);
        cell.setCorner(k, handleOf(ci, cj), VelkSurfaceGridPointLocator(ci, cj), x, y);
    }
    // Set means that the corners are filled in, not that the cell exists in the grid: corner
    // handles may be without a record, which callers test separately.
    cell.markSet();
}

VelkSurfaceGridPointDataEx VelkSurfaceGridImp::chooseCellAtNode(std::int32_t& i, std::int32_t& j, bool onLineI,
                                                                bool onLineJ)
{
    // Without a record at the node itself no neighbouring cell is tried, even when the position
    // lies on a lattice line.
    if (!getPointRecord(i, j, false)) return VelkSurfaceGridPointDataEx{};
    struct Candidate {
        std::int32_t i, j;
        bool considered;
    };
    // The cells that have node (i, j) as a corner. The one to the left is a choice only when the
    // position lies on the line of i, the one below only on the line of j, and the diagonal one
    // only on both.
    const Candidate candidates[4] = {
        {i, j, true}, {i - 1, j, onLineI}, {i, j - 1, onLineJ}, {i - 1, j - 1, onLineI && onLineJ}};
    int counting = -1;
    for (int k = 0; k < 4; ++k) {
        if (!candidates[k].considered) continue;
        const Record* record = getPointRecord(candidates[k].i, candidates[k].j, false);
        if (!record || !(record->flags & Record::kActualCell)) continue;
        // The first visible cell ends the search; an actual but hidden one is remembered and used
        // if no visible one follows. With the own cell (5, 7) hidden and (4, 7) visible, i becomes
        // 4.
        if (record->flags & Record::kVisibleCell) {
            counting = k;
            break;
        }
        if (counting < 0) counting = k;
    }
    if (counting < 0) return VelkSurfaceGridPointDataEx{};
    // i and j change on success alone and then name the lower left node of the chosen cell, which
    // need not be the node passed in.
    i = candidates[counting].i;
    j = candidates[counting].j;
    return handleOf(i, j);
}

VelkSurfaceGridPointDataEx VelkSurfaceGridImp::pointDataAtXY(double x, double y, std::int32_t& i, std::int32_t& j,
                                                             double tolerance)
{
    bool onLineI = false, onLineJ = false;
    // Fails for a position that ijFromXY cannot index; the empty handle then has no record, which
    // is how callers recognise the failure.
    if (!ijFromXY(x, y, i, j, &onLineI, &onLineJ, tolerance)) return VelkSurfaceGridPointDataEx{};
    return chooseCellAtNode(i, j, onLineI, onLineJ);
}

void VelkSurfaceGridImp::subCell(const Cell& cell, const VelkSurfaceGridPointDataEx& midpoint, int quadrant, Cell& sub)
{
    using Locator = VelkSurfaceGridPointLocator;
    // Side points and the midpoint carry the locator of the node whose cell is subdivided.
    const Locator& top = cell.corner(0).locator;
    const Cell::Corner c[4] = {cell.corner(0), cell.corner(1), cell.corner(2), cell.corner(3)};
    // The cell is a parallelogram, so the middle of the diagonal 0 to 2 is also the middle of the
    // other one.
    const KoGePoint3d m = halfway(c[0], c[2]);
    // The side points are reached through links of the midpoint, while their positions are worked
    // out by halving the parent's sides.
    const auto side = [&](Link link, const Cell::Corner& a, const Cell::Corner& b) {
        const KoGePoint3d at = halfway(a, b);
        return Cell::Corner{sideLinkData(midpoint, link), top, at.x, at.y};
    };
    const Cell::Corner mid{midpoint, top, m.x, m.y};
    const Cell::Corner right = side(Locator::kRightSide, c[1], c[2]);
    const Cell::Corner bottom = side(Locator::kBottomSide, c[0], c[1]);
    const Cell::Corner left = side(Locator::kLeftSide, c[0], c[3]);
    const Cell::Corner upper = side(Locator::kTopSide, c[2], c[3]);
    // Quadrants in the order upper right, lower right, lower left, upper left. Each row lists its
    // corners from the lower left counter-clockwise, so a sub-cell can be split again by the same
    // code.
    const Cell::Corner* corners[4][4] = {{&mid, &right, &c[2], &upper},
                                         {&bottom, &c[1], &right, &mid},
                                         {&c[0], &bottom, &mid, &left},
                                         {&left, &mid, &upper, &c[3]}};
    for (int k = 0; k < 4; ++k) {
        const Cell::Corner& corner = *corners[quadrant][k];
        sub.setCorner(k, corner.data, corner.locator, corner.x, corner.y);
    }
    sub.markSet();
}

void VelkSurfaceGridImp::descendIntoSubCells(double x, double y, VelkSurfaceGridPointDataEx midpoint, Cell& cell)
{
    // Ends at the first missing midpoint. The depth limit bounds the walk whatever the links hold.
    for (int depth = 0; depth <= kMaxSubdivisionDepth && midpoint.getRecord(); ++depth) {
        const KoGePoint3d m = halfway(cell.corner(0), cell.corner(2));
        const double dx = x - m.x;
        const double dy = y - m.y;
        // The signs of the cross products with the lattice axes tell the side of the midpoint, so
        // a rotated grid needs no turning back. A position on a dividing line goes to the upper or
        // the left part; the midpoint itself gives quadrant 3.
        const bool upper = dy * m_ax - dx * m_ay >= 0.0;
        const bool right = dy * m_bx - dx * m_by < 0.0;
        const int quadrant = upper ? (right ? 0 : 3) : (right ? 1 : 2);
        Cell sub;
        subCell(cell, midpoint, quadrant, sub);
        cell = sub;
        // The quadrant number doubles as the link to follow, so the values of Link must keep the
        // order of the quadrants in subCell.
        midpoint = subLinkData(midpoint, static_cast<Link>(quadrant));
    }
}

bool VelkSurfaceGridImp::cellContainingXY(double x, double y, Cell& cell, double tolerance)
{
    std::int32_t i, j;
    if (!pointDataAtXY(x, y, i, j, tolerance).getRecord()) {
        cell.reset();
        return false;
    }
    cellAtIJ(cell, i, j);
    // The top-level midpoint hangs on the kUpperRight link of the node that is corner 0. Without
    // it the top-level cell is the answer.
    const VelkSurfaceGridPointDataEx midpoint = subLinkData(cell.corner(0).data, Link::kUpperRight);
    if (midpoint.record) descendIntoSubCells(x, y, midpoint, cell);
    return true;
}

// Works on top-level cells and does not descend into sub-cells. Unlike cellContainingXY it fills
// in the cell even where the grid has no record, so the caller must test the cell itself.
void VelkSurfaceGridImp::locateXY(double x, double y, Cell& cell, Edge& edge, Corner& corner, double tolerance)
{
    edge = VelkSurfaceGrid::kNoCellEdge;
    corner = VelkSurfaceGrid::kNoCellPoint;
    std::int32_t i, j;
    bool onLineI = false, onLineJ = false;
    if (!ijFromXY(x, y, i, j, &onLineI, &onLineJ, tolerance)) {
        cell.reset();
        return;
    }
    cellAtIJ(cell, i, j);
    // ijFromXY measures against the lines through node (i, j), so in the cell's own terms a hit
    // can be its lower left corner, left edge or bottom edge.
    if (onLineI && onLineJ)
        corner = VelkSurfaceGrid::kLowerLeft;
    else if (onLineI)
        edge = VelkSurfaceGrid::kLeftEdge;
    else if (onLineJ)
        edge = VelkSurfaceGrid::kBottomEdge;
    if (cell.isVisible()) return;

    // A visible neighbour that shares the node or side takes the location, with its own code.
    struct Alternative {
        std::int32_t di, dj;
        int code;
    };
    // Offset of the neighbour and the code of the same place seen from it: the node at this cell's
    // lower left is corner 1 of the left cell, 3 of the one below and 2 of the diagonal one.
    static constexpr Alternative kAtCorner[3] = {{-1, 0, 1}, {0, -1, 3}, {-1, -1, 2}};
    static constexpr Alternative kAtLeftEdge[1] = {{-1, 0, 2}};
    static constexpr Alternative kAtBottomEdge[1] = {{0, -1, 3}};
    const Alternative* alternatives = nullptr;
    int count = 0;
    if (corner == VelkSurfaceGrid::kLowerLeft)
        alternatives = kAtCorner, count = 3;
    else if (edge == VelkSurfaceGrid::kLeftEdge)
        alternatives = kAtLeftEdge, count = 1;
    else if (edge == VelkSurfaceGrid::kBottomEdge)
        alternatives = kAtBottomEdge, count = 1;
    // With count 0, for a position inside the cell, or with no visible neighbour, the hidden cell
    // and its own code stay as the result.
    for (int k = 0; k < count; ++k) {
        Cell neighbour;
        cellAtIJ(neighbour, i + alternatives[k].di, j + alternatives[k].dj);
        if (!neighbour.isVisible()) continue;
        cell = neighbour;
        if (corner != VelkSurfaceGrid::kNoCellPoint)
            corner = static_cast<Corner>(alternatives[k].code);
        else
            edge = static_cast<Edge>(alternatives[k].code);
        return;
    }
}

bool VelkSurfaceGridImp::getCellNeighbors(const Cell& cell, Cell& below, Cell& right, Cell& left, Cell& above)
{
    std::int32_t i, j;
    cell.corner(0).locator.topLevelCoords(i, j);
    // On false the four output cells are left untouched.
    if (!cell.isSet() || !hasNeighbourRoom(i) || !hasNeighbourRoom(j)) return false;
    cellAtIJ(below, i, j - 1);
    cellAtIJ(right, i + 1, j);
    cellAtIJ(left, i - 1, j);
    cellAtIJ(above, i, j + 1);
    // Shared corners keep the given cell's handles.
    const auto share = [&](Cell& other, int otherCorner, int ownCorner) {
        const Cell::Corner& c = cell.corner(ownCorner);
        other.setCorner(otherCorner, c.data, c.locator, c.x, c.y);
    };
    // Edge by edge: the top corners 3 and 2 of the cell below are this cell's corners 0 and 1, and
    // likewise for the others.
    share(below, 3, 0), share(below, 2, 1);
    share(right, 0, 1), share(right, 3, 2);
    share(left, 1, 0), share(left, 2, 3);
    share(above, 0, 3), share(above, 1, 2);
    return true;
}

// Gives corner 0 of the cell across the edge: left for 0, below for 1, right for 2, above for 3.
// The offsets start from the top-level coordinates, also when the cell is a sub-cell.
VelkSurfaceGridPointDataEx VelkSurfaceGridImp::neighborCornerData(const Cell& cell, int edge)
{
    static constexpr std::int32_t kDi[4] = {-1, 0, 1, 0};
    static constexpr std::int32_t kDj[4] = {0, -1, 0, 1};
    std::int32_t i, j;
    cell.corner(0).locator.topLevelCoords(i, j);
    if (edge < 0 || edge > 3 || !isNodeIndex(i) || !isNodeIndex(j)) return VelkSurfaceGridPointDataEx{};
    return handleOf(i + kDi[edge], j + kDj[edge]);
}

// An edge is a border when the cell across it is absent, not actual or hidden. An edge code
// outside 0 to 3 also yields true, so callers must sort out kNone first.
bool VelkSurfaceGridImp::isBorderEdge(const Cell& cell, int edge)
{
    const Record* record = neighborCornerData(cell, edge).getRecord();
    return !record || !(record->flags & Record::kActualCell) || !(record->flags & Record::kVisibleCell);
}

// Triangles and elevations.

void VelkSurfaceGridImp::cornerPoint(const Cell& cell, int k, KoGePoint3d& point)
{
    // A k outside 0 to 3 is taken as corner 3 instead of reading past the corners.
    const Cell::Corner& corner = cell.corner(k >= 0 && k <= 2 ? k : 3);
    point.set(corner.x, corner.y, corner.data.getZ());
}

// The elevation must lie on the diagonal in use. With corner elevations 1, 2, 3, 6, kMethod1 gives
// (2 + 6) / 2 = 4, kMethod0 gives (1 + 3) / 2 = 2 and kMethod2 gives 12 / 4 = 3. Without a method
// bit x and y are set but z is not.
bool VelkSurfaceGridImp::midpointOfCorners(const KoGePoint3d (&corners)[4], std::uint32_t flags, KoGePoint3d& m)
{
    m.x = 0.5 * (corners[0].x + corners[2].x);
    m.y = 0.5 * (corners[0].y + corners[2].y);
    if (flags & Record::kMethod1)
        m.z = 0.5 * (corners[1].z + corners[3].z);
    else if (flags & Record::kMethod0)
        m.z = 0.5 * (corners[0].z + corners[2].z);
    else if (flags & Record::kMethod2)
        m.z = 0.25 * (corners[0].z + corners[1].z + corners[2].z + corners[3].z);
    else
        return false;
    return true;
}

// Side 0 is a to b, 1 is b to c and 2 is c to a. The kMethod1 triangle 0, 1, 3 gives edge 1, no
// edge for the diagonal, and edge 0.
int VelkSurfaceGridCellTriangles::edge(int t, int side) const
{
    return cellEdgeOf(corners[t][side], corners[t][(side + 1) % 3]);
}

int VelkSurfaceGridImp::trianglesOfCorners(const KoGePoint3d (&corners)[4], std::uint32_t flags,
                                           VelkSurfaceGridCellTriangles& triangles)
{
    const MethodTriangles* method = methodTriangles(flags);
    triangles.count = 0;
    if (!method) return 0;
    for (int k = 0; k < 4; ++k) triangles.points[k] = corners[k];
    // Computed for each method, though the two-triangle tables do not refer to index 4.
    midpointOfCorners(corners, flags, triangles.points[4]);
    // Points into the constant tables above, so it stays valid however long the triangles are
    // kept.
    triangles.corners = method->corners;
    triangles.count = method->count;
    return triangles.count;
}

// Returns -1 for a cell that is not set, 0 without a record or method, and otherwise the number of
// triangles. The count is 0 in the first two cases, so callers may loop over it without looking at
// the result.
int VelkSurfaceGridImp::cellTriangles(const Cell& cell, VelkSurfaceGridCellTriangles& triangles)
{
    triangles.count = 0;
    if (!cell.isSet()) return -1;
    const Record* record = cell.corner(0).data.getRecord();
    if (!record) return 0;
    KoGePoint3d corners[4];
    for (int k = 0; k < 4; ++k) cornerPoint(cell, k, corners[k]);
    return trianglesOfCorners(corners, record->flags, triangles);
}

bool VelkSurfaceGridImp::trianglesForCell(const Cell& cell, KoArray<KoGePoint3d>& a, KoArray<KoGePoint3d>& b,
                                          KoArray<KoGePoint3d>& c, KoArray<int>* flagsAB, KoArray<int>* flagsBC,
                                          KoArray<int>* flagsCA)
{
    if (!cell.isSet()) return false;
    // Cleared after the test above, so a cell that is not set leaves the lists as they were. A set
    // cell without triangles gives empty lists and true.
    for (KoArray<KoGePoint3d>* list : {&a, &b, &c}) list->setLength(0);
    for (KoArray<int>* flags : {flagsAB, flagsBC, flagsCA})
        if (flags) flags->setLength(0);
    VelkSurfaceGridCellTriangles triangles;
    cellTriangles(cell, triangles);
    // The kNone test comes first because isBorderEdge would call a diagonal or a side to the
    // midpoint a border.
    const auto borderFlag = [&](int edge) { return edge != kNone && isBorderEdge(cell, edge) ? 1 : 0; };
    for (int t = 0; t < triangles.count; ++t) {
        a.append(triangles.a(t));
        b.append(triangles.b(t));
        c.append(triangles.c(t));
        if (flagsAB) flagsAB->append(borderFlag(triangles.edge(t, 0)));
        if (flagsBC) flagsBC->append(borderFlag(triangles.edge(t, 1)));
        if (flagsCA) flagsCA->append(borderFlag(triangles.edge(t, 2)));
    }
    return true;
}

bool VelkSurfaceGridImp::trianglesForPoint(const VelkSurfaceGridPoint& point, KoArray<KoGePoint3d>& a,
                                           KoArray<KoGePoint3d>& b, KoArray<KoGePoint3d>& c)
{
    std::int32_t i, j;
    point.gridIndices(i, j);
    if (!isNodeIndex(i) || !isNodeIndex(j)) return false;
    const double x = point.getX();
    const double y = point.getY();
    // The cells around the node, which is their corner 0, 1, 2 and 3 in turn. Hidden cells take
    // part too, as the test below asks for actual cells alone.
    const std::int32_t cells[4][2] = {{i, j}, {i - 1, j}, {i - 1, j - 1}, {i, j - 1}};
    for (const auto& at : cells) {
        Cell cell;
        cellAtIJ(cell, at[0], at[1]);
        if (!cell.isActualCell()) continue;
        VelkSurfaceGridCellTriangles triangles;
        cellTriangles(cell, triangles);
        for (int t = 0; t < triangles.count; ++t) {
            // Exact comparison without a tolerance. How many triangles match depends on the split:
            // under kMethod1 corner 0 belongs to one triangle and corner 1 to both.
            const auto isPoint = [&](const KoGePoint3d& v) { return v.x == x && v.y == y; };
            if (!isPoint(triangles.a(t)) && !isPoint(triangles.b(t)) && !isPoint(triangles.c(t))) continue;
            a.append(triangles.a(t));
            b.append(triangles.b(t));
            c.append(triangles.c(t));
        }
    }
    return false;
}

bool VelkSurfaceGridImp::planeElevationInCell(const Cell& cell, double x, double y, double tolerance, double& z)
{
    VelkSurfaceGridCellTriangles triangles;
    cellTriangles(cell, triangles);
    return planeElevationInTriangles(triangles, x, y, tolerance, z);
}

VelkSurfaceStatus::Status VelkSurfaceGridImp::elevationInCell(const Cell& cell, double x, double y, double& z)
{
    // Outside actual cells the elevation is 0.0 with kOk, so a caller that must tell this from a
    // real zero has to test the cell.
    if (!cell.isActualCell()) {
        z = 0.0;
        return VelkSurfaceStatus::kOk;
    }
    // The triangle that holds the position comes first: the first one within the tolerance would
    // extrapolate a neighbour's plane beside an inner diagonal.
    if (planeElevationInCell(cell, x, y, 0.0, z) ||
        planeElevationInCell(cell, x, y, VelkSurfaceTolerances::m_pointLiesOnTriangleEdge, z))
        return VelkSurfaceStatus::kOk;
    return VelkSurfaceStatus::kFailed;
}

// Range and visibility.

void VelkSurfaceGridImp::XYZRange(double& xMin, double& yMin, double& zMin, double& xMax, double& yMax,
                                  double& zMax) const
{
    // Start values that any real extent replaces. If no block has an extent they remain, and the
    // minimum is then greater than the maximum. lowest() is needed because min() of a double is a
    // small positive number.
    xMin = yMin = std::numeric_limits<double>::max();
    xMax = yMax = std::numeric_limits<double>::lowest();
    zMin = m_zMin;
    zMax = m_zMax;
    for (const VelkSurfaceGridFileBlockEntry& entry : m_store->entries()) {
        if (!entry.hasExtent()) continue;
        xMin = std::min(xMin, entry.xMin);
        xMax = std::max(xMax, entry.xMax);
        yMin = std::min(yMin, entry.yMin);
        yMax = std::max(yMax, entry.yMax);
    }
}

void VelkSurfaceGridImp::getRange(KoGePoint3d* min, KoGePoint3d* max)
{
    double xMin, yMin, zMin, xMax, yMax, zMax;
    XYZRange(xMin, yMin, zMin, xMax, yMax, zMax);
    if (min) min->set(xMin, yMin, zMin);
    if (max) max->set(xMax, yMax, zMax);
}

void VelkSurfaceGridImp::getUserDataRange(KoGePoint3d* min, KoGePoint3d* max)
{
    getRange(min, max);
}

bool VelkSurfaceGridImp::pointIsVisible(VelkSurfacePoint* point)
{
    // The kind is tested before the cast below, which does no check of its own.
    if (!point || !point->isGridPoint()) return false;
    std::int32_t i, j;
    static_cast<const VelkSurfaceGridPoint*>(point)->gridIndices(i, j);
    if (!isNodeIndex(i) || !isNodeIndex(j)) return false;
    // Both flags true lets the cells on all sides of the node compete. As a visible one is
    // preferred, a hidden result means that none of them is visible.
    const Record* record = chooseCellAtNode(i, j, true, true).getRecord();
    return record && (record->flags & Record::kVisibleCell);
}

bool VelkSurfaceGridImp::isVisiblePoint(double x, double y)
{
    std::int32_t i, j;
    bool onLineI = false, onLineJ = false;
    // Both lines must be hit, so the position has to be a node within the tolerance; a place
    // inside a cell or along a side is refused.
    if (!ijFromXY(x, y, i, j, &onLineI, &onLineJ, VelkSurfaceTolerances::m_pointLiesOnTriangleEdge) || !onLineI ||
        !onLineJ)
        return false;
    const Record* record = pointDataAtXY(x, y, i, j).getRecord();
    return record && (record->flags & Record::kVisibleCell);
}

bool VelkSurfaceGridImp::pointsConnected(double x1, double y1, double x2, double y2)
{
    std::int32_t i1, j1, i2, j2;
    const Record* first = pointDataAtXY(x1, y1, i1, j1).getRecord();
    const Record* second = pointDataAtXY(x2, y2, i2, j2).getRecord();
    if (!first || !second || !(first->flags & Record::kVisibleCell) || !(second->flags & Record::kVisibleCell))
        return false;
    // Widened first, since the difference of two 32-bit indices can overflow. The pairs (3, 5) and
    // (4, 5) give 1 and pass; a diagonal step gives 2 and equal pairs give 0.
    const std::int64_t di = std::llabs(std::int64_t{i1} - i2);
    const std::int64_t dj = std::llabs(std::int64_t{j1} - j2);
    return di + dj == 1;
}

// Codes shared between cells.

bool VelkSurfaceGridImp::translateCellLocation(const Cell& a, int edge, int corner, const Cell& b, int& edgeInB,
                                               int& cornerInB)
{
    edgeInB = cornerInB = kNone;
    std::int32_t ai, aj, bi, bj;
    a.corner(0).locator.topLevelCoords(ai, aj);
    b.corner(0).locator.topLevelCoords(bi, bj);
    const std::int64_t di = std::int64_t{bi} - ai;
    const std::int64_t dj = std::int64_t{bj} - aj;
    // In the same cell the codes pass unchanged, and the result is true even when both are kNone.
    if (di == 0 && dj == 0) {
        edgeInB = edge;
        cornerInB = corner;
        return true;
    }
    // Per neighbour: the shared edge and its code in B, then each shared corner and its code in B.
    struct Shared {
        std::int64_t di, dj;
        int edge, edgeInB;
        int corner1, corner1InB;
        int corner2, corner2InB;
    };
    static constexpr Shared kShared[8] = {
        {0, 1, 3, 1, 3, 0, 2, 1},
        {0, -1, 1, 3, 0, 3, 1, 2},
        {1, 0, 2, 0, 2, 3, 1, 0},
        {1, -1, kNone, kNone, 1, 3, kNone, kNone},
        {1, 1, kNone, kNone, 2, 0, kNone, kNone},
        {-1, 0, 0, 2, 0, 1, 3, 2},
        {-1, -1, kNone, kNone, 0, 2, kNone, kNone},
        {-1, 1, kNone, kNone, 3, 1, kNone, kNone},
    };
    for (const Shared& s : kShared) {
        if (s.di != di || s.dj != dj) continue;
        // The kNone test keeps a location without an edge from matching the diagonal rows, which
        // share a corner but no edge. On success one of the two output codes is set and the other
        // stays kNone.
        if (s.edge != kNone && edge == s.edge) {
            edgeInB = s.edgeInB;
            return true;
        }
        if (corner == s.corner1) {
            cornerInB = s.corner1InB;
            return true;
        }
        if (s.corner2 != kNone && corner == s.corner2) {
            cornerInB = s.corner2InB;
            return true;
        }
        // The cells touch, but the location is not on the part they share.
        return false;
    }
    return false;
}

// Both locations must be given in the codes of the same cell; translateCellLocation brings them
// there.
int VelkSurfaceGridImp::commonEdge(int edge1, int corner1, int edge2, int corner2)
{
    if (edge1 != kNone && edge1 == edge2) return edge1;
    if (corner1 != kNone && corner2 != kNone) {
        // One corner ends two edges; the one after it is taken as the answer.
        if (corner1 == corner2) return VelkSurfaceGrid::nextEdge(static_cast<Edge>(corner1));
        // Edge e ends at corner e, so neighbouring corners name it by the later one: 3 and 0 give
        // edge 0. Opposite corners such as 0 and 2 have none.
        if (corner2 == (corner1 + 1) % 4) return corner2;
        if (corner1 == (corner2 + 1) % 4) return corner1;
        return kNone;
    }
    // The corner of one location goes with the edge of the other. Two different edges leave the
    // corner at kNone and have no common edge.
    const int corner = corner1 != kNone ? corner1 : corner2;
    const int edge = corner1 != kNone ? edge2 : edge1;
    if (corner == kNone || edge == kNone) return kNone;
    const bool endsEdge = corner == VelkSurfaceGrid::nextPoint(static_cast<Edge>(edge)) ||
                          edge == VelkSurfaceGrid::nextEdge(static_cast<Edge>(corner));
    return endsEdge ? edge : kNone;
}

bool VelkSurfaceGridImp::onCommonVisibleEdge(const Cell& cell1, int edge1, int corner1, const Cell& cell2, int edge2,
                                             int corner2, bool& onCommonEdge)
{
    onCommonEdge = false;
    int edge = kNone, corner = kNone;
    const Cell* shared = nullptr;
    int c = kNone;
    // Both ways are tried because the location in one cell may not touch the other. Edge 1 of cell
    // (0, 0) is unknown to cell (1, 0), but corner 0 of (1, 0) is corner 1 of (0, 0), which ends
    // edge 1.
    if (translateCellLocation(cell1, edge1, corner1, cell2, edge, corner)) {
        shared = &cell2;
        c = commonEdge(edge, corner, edge2, corner2);
    } else if (translateCellLocation(cell2, edge2, corner2, cell1, edge, corner)) {
        shared = &cell1;
        c = commonEdge(edge1, corner1, edge, corner);
    } else {
        return false;
    }
    onCommonEdge = c != kNone;
    // A visible shared cell is enough for true, even without a common edge, so the caller must
    // read onCommonEdge as well. With a hidden one the locations must share an edge that has a
    // visible cell across it.
    if (shared->isVisible()) return true;
    if (c == kNone) return false;
    const Record* across = neighborCornerData(*shared, c).getRecord();
    return across && (across->flags & Record::kVisibleCell);
}
