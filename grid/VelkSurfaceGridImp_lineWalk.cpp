// The walk along a segment across the lattice, and its two adapters: the point form, which adds the
// crossings with the triangle edges inside each cell, and the segment form, which groups the points
// into runs on visible cells.
//
// The walk works in lattice units (the positions of latticeSpotOf, moved up by the edge tolerance),
// so that every decision about a crossing, at a line or at a node, is taken from one parametrisation
// of the segment. It keeps the cell that holds the stretch after the last report and reports each
// crossing in that cell, then moves on: a report thus always names the cell holding the stretch
// before it, and two consecutive reports always share a cell. A stretch that runs along a grid line
// belongs to the cell on its left.
#include <algorithm>
#include <cmath>

#include "VelkSurfaceTolerances.h"
#include "grid/VelkSurfaceGridImp.h"
#include "platform/geometry/KoGeLineSeg3d.h"
#include "platform/geometry/KoGeLinearEnt2d.h"

namespace {

using Cell = VelkSurfaceGridCell;
using Edge = VelkSurfaceGrid::VelkSurfaceGridCellEdge;
using Corner = VelkSurfaceGrid::VelkSurfaceGridCellPoint;
using Record = VelkSurfaceGridPointRecord;

constexpr int kNone = 4;
// Direction codes of a segment along one lattice axis.
constexpr int kAscending = 0;
constexpr int kDescending = 1;
constexpr int kAlong = 2; // the component lies within the edge tolerance

int directionCode(double component, double tolerance)
{
    if (component > tolerance) return kAscending;
    if (component < -tolerance) return kDescending;
    return kAlong;
}

// The grid lines of one axis that a segment crosses, in order along it. Positions are lattice units
// moved up by the tolerance (latticeSpotOf), where line k lies at k + shift.
class LineCrossings {
public:
    LineCrossings(std::int64_t first, std::int64_t last, std::int64_t step, double start, double extent, double shift)
        : m_next(first), m_last(last), m_step(step), m_start(start), m_extent(extent), m_shift(shift)
    {
    }
    bool pending() const { return m_step > 0 ? m_next <= m_last : m_next >= m_last; }
    std::int64_t line() const { return m_next; }
    // Where along the segment (0 at its start, 1 at its end) the pending line is crossed.
    double param() const { return std::clamp((double(m_next) + m_shift - m_start) / m_extent, 0.0, 1.0); }
    void advance() { m_next += m_step; }

private:
    std::int64_t m_next, m_last, m_step;
    double m_start, m_extent, m_shift;
};

// The lines between the start index and the end index: ascending from the line after the start to
// the end's (short of it when the end lies on it), otherwise descending from the start's line (the
// one below when the start lies on it) to the line above the end's. The start's and the end's own
// lines are reported as the ends, not as crossings.
LineCrossings crossingsOfAxis(std::int32_t startIndex, bool startOnLine, std::int32_t endIndex, bool endOnLine,
                              double start, double end, double shift)
{
    const double extent = end - start;
    if (startIndex < endIndex)
        return {std::int64_t{startIndex} + 1, std::int64_t{endIndex} - (endOnLine ? 1 : 0), 1, start, extent, shift};
    return {std::int64_t{startIndex} - (startOnLine ? 1 : 0), std::int64_t{endIndex} + 1, -1, start, extent, shift};
}

// The column (or row) of the cell holding the stretch right after a position on the lattice: when
// the position lies on a line, the side the segment moves to, and for a segment along the line the
// side on its left (other is the code of the other axis; left of a move up in j is lower i, left of
// a move up in i is higher j, hence the flip between the two axes).
std::int32_t cellIndexAfter(std::int32_t index, bool onLine, int code, int otherCode, bool leftIsLower)
{
    if (!onLine) return index;
    if (code == kAscending) return index;
    if (code == kDescending) return index - 1;
    const int lowerWhen = leftIsLower ? kAscending : kDescending;
    return otherCode == lowerWhen ? index - 1 : index;
}

// The corner of cell (ci, cj) at node (k, m); kNone when the node is not one of its corners.
int cornerOfNode(std::int64_t ci, std::int64_t cj, std::int64_t k, std::int64_t m)
{
    const std::int64_t dk = k - ci;
    const std::int64_t dm = m - cj;
    if (dk < 0 || dk > 1 || dm < 0 || dm > 1) return kNone;
    static constexpr int kCorners[2][2] = {{0, 3}, {1, 2}};
    return kCorners[dk][dm];
}

// The side of cell index c on line k of its axis: the low side when k = c, the high side when
// k = c + 1, kNone otherwise.
int sideOfLine(std::int64_t c, std::int64_t k, int lowSide, int highSide)
{
    if (k == c) return lowSide;
    if (k == c + 1) return highSide;
    return kNone;
}

// One position on a lattice axis: its index and whether it lies on the index's line.
struct AxisSpot {
    std::int64_t index;
    bool onLine;
};

AxisSpot axisSpotOf(double position, double tolerance)
{
    const double floored = std::floor(position);
    return {static_cast<std::int64_t>(floored), 2.0 * tolerance > position - floored};
}

} // namespace

// The walk. Reports the start, every crossing with a grid line or node and the end; see the top of
// the file for the cell each report names.
bool VelkSurfaceGridImp::enumCellPointsAlongLine(double x1, double y1, double x2, double y2,
                                                 VelkSurfaceGrid::CellPointAlongLineCallback callback, void* data)
{
    const double tolerance = VelkSurfaceTolerances::m_pointLiesOnTriangleEdge;
    if (!callback) return true;
    LatticeSpot start, end;
    if (!latticeSpotOf(x1, y1, tolerance, start) || !latticeSpotOf(x2, y2, tolerance, end)) return false;

    const double dx = x2 - x1;
    const double dy = y2 - y1;
    const int codeI = directionCode((dx * m_ax + dy * m_ay) * m_xReciprocal, tolerance);
    const int codeJ = directionCode((dx * m_bx + dy * m_by) * m_yReciprocal, tolerance);
    const double tolI = tolerance * m_xReciprocal; // the tolerance in lattice units
    const double tolJ = tolerance * m_yReciprocal;

    // The start, in the cell locateXY chooses (a visible one sharing the position first).
    Cell cell;
    Edge edge;
    Corner corner;
    locateXY(x1, y1, cell, edge, corner, tolerance);
    double z = 0.0;
    (void)elevationInCell(cell, x1, y1, z);
    if (!callback(cell, edge, corner, x1, y1, z, data)) return false;

    std::int64_t ci = cellIndexAfter(start.i, start.onLineI, codeI, codeJ, true);
    std::int64_t cj = cellIndexAfter(start.j, start.onLineJ, codeJ, codeI, false);
    LineCrossings alongI = crossingsOfAxis(start.i, start.onLineI, end.i, end.onLineI, start.fi, end.fi, tolI);
    LineCrossings alongJ = crossingsOfAxis(start.j, start.onLineJ, end.j, end.onLineJ, start.fj, end.fj, tolJ);
    const auto report = [&](int reportEdge, int reportCorner, double t) {
        const double x = x1 + t * dx;
        const double y = y1 + t * dy;
        Cell holding;
        cellAtIJ(holding, static_cast<std::int32_t>(ci), static_cast<std::int32_t>(cj));
        Cell containing;
        double at = 0.0;
        if (cellContainingXY(x, y, containing)) (void)elevationInCell(containing, x, y, at);
        return callback(holding, static_cast<Edge>(reportEdge), static_cast<Corner>(reportCorner), x, y, at, data);
    };
    // Moving over line k of an axis: the stretch after it lies in column (row) k going up, k - 1
    // going down.
    const auto passLine = [](std::int64_t& c, std::int64_t k, std::int64_t step) { c = step > 0 ? k : k - 1; };
    const std::int64_t stepI = start.i < end.i ? 1 : -1;
    const std::int64_t stepJ = start.j < end.j ? 1 : -1;

    while (alongI.pending() || alongJ.pending()) {
        // The nearer crossing first; at the same distance the line of constant i, which then lies on
        // the other line as well and is taken as their node.
        const bool nextIsI = alongI.pending() && (!alongJ.pending() || alongI.param() <= alongJ.param());
        LineCrossings& crossing = nextIsI ? alongI : alongJ;
        LineCrossings& other = nextIsI ? alongJ : alongI;
        const double t = crossing.param();
        const std::int64_t line = crossing.line();
        // Where the crossing lies on the other axis; within the tolerance of a line of it, the crossing
        // is a node, reported once, and when the other axis's next crossing is that line it is passed
        // with it.
        const AxisSpot across = nextIsI ? axisSpotOf(start.fj + t * (end.fj - start.fj), tolJ)
                                        : axisSpotOf(start.fi + t * (end.fi - start.fi), tolI);
        const std::int64_t k = nextIsI ? line : across.index;
        const std::int64_t m = nextIsI ? across.index : line;
        bool ok;
        if (across.onLine) {
            ok = report(kNone, cornerOfNode(ci, cj, k, m), t);
            const bool passesOther = other.pending() && other.line() == across.index;
            if (nextIsI || passesOther) passLine(ci, k, stepI);
            if (!nextIsI || passesOther) passLine(cj, m, stepJ);
            if (passesOther) other.advance();
        } else if (nextIsI) {
            ok = report(sideOfLine(ci, k, VelkSurfaceGrid::kLeftEdge, VelkSurfaceGrid::kRightEdge), kNone, t);
            passLine(ci, k, stepI);
        } else {
            ok = report(sideOfLine(cj, m, VelkSurfaceGrid::kBottomEdge, VelkSurfaceGrid::kTopEdge), kNone, t);
            passLine(cj, m, stepJ);
        }
        crossing.advance();
        if (!ok) return false;
    }

    // The end, in the cell holding the stretch before it, by the lines it lies on.
    int endEdge = kNone, endCorner = kNone;
    if (end.onLineI && end.onLineJ)
        endCorner = cornerOfNode(ci, cj, end.i, end.j);
    else if (end.onLineI)
        endEdge = sideOfLine(ci, end.i, VelkSurfaceGrid::kLeftEdge, VelkSurfaceGrid::kRightEdge);
    else if (end.onLineJ)
        endEdge = sideOfLine(cj, end.j, VelkSurfaceGrid::kBottomEdge, VelkSurfaceGrid::kTopEdge);
    Cell holding;
    cellAtIJ(holding, static_cast<std::int32_t>(ci), static_cast<std::int32_t>(cj));
    locateXY(x2, y2, cell, edge, corner, tolerance);
    z = 0.0;
    (void)elevationInCell(cell, x2, y2, z);
    return callback(holding, static_cast<Edge>(endEdge), static_cast<Corner>(endCorner), x2, y2, z, data);
}

// Point form.

namespace {

struct WalkLocation {
    Cell cell;
    int edge = kNone;
    int corner = kNone;
    KoGePoint3d point;
};

struct PointFormContext {
    PointFormContext(VelkSurfaceGridImp* g, VelkSurface::PointAlongLineCallback cb, void* d)
        : grid(g), callback(cb), data(d)
    {
    }
    VelkSurfaceGridImp* grid;
    VelkSurface::PointAlongLineCallback callback;
    void* data;
    bool hasPrevious = false;
    WalkLocation previous;
    KoArray<KoGePoint3d> inner;
};

bool sameInPlan(const KoGePoint3d& a, const KoGePoint3d& b)
{
    const double tol = KoGeContext::gTol.equalPoint();
    return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol;
}

bool gridPointsAlongLineStep(VelkSurfaceGridCell& cell, Edge edge, Corner corner, double x, double y, double z,
                             void* user)
{
    auto& c = *static_cast<PointFormContext*>(user);
    const WalkLocation current{cell, edge, corner, KoGePoint3d(x, y, z)};
    bool result = true;
    if (!c.hasPrevious) {
        result = c.callback(current.point,
                            cell.isVisible() ? VelkSurface::kStartPointOnSurface : VelkSurface::kStartPointOffSurface,
                            c.data);
    } else {
        bool onCommonEdge = false;
        const bool visibleEdge = c.grid->onCommonVisibleEdge(c.previous.cell, c.previous.edge, c.previous.corner, cell,
                                                             edge, corner, onCommonEdge);
        if (onCommonEdge) {
            result = c.callback(
                current.point,
                visibleEdge ? VelkSurface::kInteriorPointOnSurface : VelkSurface::kInteriorPointOffSurface, c.data);
        } else {
            const auto code =
                cell.isVisible() ? VelkSurface::kInteriorPointOnSurface : VelkSurface::kInteriorPointOffSurface;
            c.grid->cellInnerEdgeCrossings(c.previous.point.x, c.previous.point.y, x, y, cell, c.inner);
            for (int k = 0; k < c.inner.length() && result; ++k) {
                if (sameInPlan(c.inner[k], c.previous.point) || sameInPlan(c.inner[k], current.point)) continue;
                result = c.callback(c.inner[k], code, c.data);
            }
            if (result) result = c.callback(current.point, code, c.data);
        }
    }
    c.hasPrevious = true;
    c.previous = current;
    return result;
}

} // namespace

bool VelkSurfaceGridImp::enumPointsAlongLine(const KoGePoint3d& from, const KoGePoint3d& to,
                                             VelkSurface::PointAlongLineCallback callback, void* data)
{
    if (!callback) return true;
    PointFormContext context(this, callback, data);
    return enumCellPointsAlongLine(from.x, from.y, to.x, to.y, &gridPointsAlongLineStep, &context);
}

void VelkSurfaceGridImp::cellInnerEdgeCrossings(double x1, double y1, double x2, double y2, const Cell& cell,
                                                KoArray<KoGePoint3d>& points)
{
    points.setLength(0);
    if (!cell.isVisible()) return;
    const Record* record = cell.corner(0).data.getRecord();
    KoGePoint3d corners[4];
    for (int k = 0; k < 4; ++k) cornerPoint(cell, k, corners[k]);
    // The inner edges of the method: one diagonal, or the four half-diagonals to the midpoint (whose
    // z is the mean of the corners).
    KoGePoint3d midpoint(0.5 * (corners[0].x + corners[2].x), 0.5 * (corners[0].y + corners[2].y),
                         0.25 * (corners[0].z + corners[1].z + corners[2].z + corners[3].z));
    std::pair<const KoGePoint3d*, const KoGePoint3d*> edges[4];
    int count = 0;
    if (record->flags & Record::kMethod1) {
        edges[count++] = {&corners[1], &corners[3]};
    } else if (record->flags & Record::kMethod0) {
        edges[count++] = {&corners[0], &corners[2]};
    } else {
        for (int k = 0; k < 4; ++k) edges[count++] = {&corners[k], &midpoint};
    }
    const KoGeLineSeg2d stretch(KoGePoint2d(x1, y1), KoGePoint2d(x2, y2));
    for (int e = 0; e < count; ++e) {
        const KoGePoint3d& a = *edges[e].first;
        const KoGePoint3d& b = *edges[e].second;
        KoGePoint2d at;
        if (!stretch.intersectWith(KoGeLineSeg2d(KoGePoint2d(a.x, a.y), KoGePoint2d(b.x, b.y)), at)) continue;
        // z along the inner edge, its parameter taken on the axis in which the edge extends more.
        const bool alongX = std::fabs(b.x - a.x) > std::fabs(b.y - a.y);
        const double u = alongX ? (at.x - a.x) / (b.x - a.x) : (at.y - a.y) / (b.y - a.y);
        insertByDistance(points, KoGePoint3d(at.x, at.y, a.z + (b.z - a.z) * u), x1, y1);
    }
}

void VelkSurfaceGridImp::insertByDistance(KoArray<KoGePoint3d>& points, const KoGePoint3d& point, double x, double y)
{
    const auto distance = [&](const KoGePoint3d& p) { return (p.x - x) * (p.x - x) + (p.y - y) * (p.y - y); };
    const double d = distance(point);
    int at = 0;
    while (at < points.length() && distance(points[at]) < d) ++at;
    if (at < points.length() && sameInPlan(points[at], point)) return;
    points.insertAt(at, point);
}

// Segment form.

namespace {

struct SegmentFormContext {
    SegmentFormContext(VelkSurfaceGridImp* g, VelkSurface::PointsAlongSegmentCallback cb, void* d,
                       const KoGeLineSeg3d* s)
        : grid(g), callback(cb), data(d), segment(s)
    {
    }
    VelkSurfaceGridImp* grid;
    VelkSurface::PointsAlongSegmentCallback callback;
    void* data;
    const KoGeLineSeg3d* segment;
    bool hasPrevious = false;
    WalkLocation previous;
    KoArray<KoGePoint3d> run;
    bool result = true;

    bool flushRun()
    {
        if (run.length() == 0) return true;
        result = callback(run, *segment, data);
        run.setLength(0);
        return result;
    }
};

bool gridSegmentRunStepCallback(VelkSurfaceGridCell& cell, Edge edge, Corner corner, double x, double y, double z,
                                void* user)
{
    auto& c = *static_cast<SegmentFormContext*>(user);
    std::int32_t i, j;
    const Record* chosen = c.grid->pointDataAtXY(x, y, i, j).getRecord();
    bool result = true;
    if (chosen && (chosen->flags & Record::kVisibleCell)) {
        bool onCommonEdge = false;
        if (c.hasPrevious && c.run.length() > 0 &&
            !c.grid->onCommonVisibleEdge(c.previous.cell, c.previous.edge, c.previous.corner, cell, edge, corner,
                                         onCommonEdge))
            result = c.flushRun();
        c.run.append(KoGePoint3d(x, y, z));
    } else {
        result = c.flushRun();
    }
    c.hasPrevious = true;
    c.previous = WalkLocation{cell, edge, corner, KoGePoint3d(x, y, z)};
    return result;
}

} // namespace

bool VelkSurfaceGridImp::enumPointsAlongLine(const KoGeLineSeg3d& segment,
                                             VelkSurface::PointsAlongSegmentCallback callback, void* data)
{
    if (!callback) return true;
    SegmentFormContext context(this, callback, data, &segment);
    const KoGePoint3d& from = segment.startPoint();
    const KoGePoint3d& to = segment.endPoint();
    const bool walked = enumCellPointsAlongLine(from.x, from.y, to.x, to.y, &gridSegmentRunStepCallback, &context);
    if (!walked) return false;
    return context.flushRun();
}
