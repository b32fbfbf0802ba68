// Cells against a polygon, and boundaries. The polygon's edges are walked across the lattice to find
// the cells they cross; the cells on one side are then filled run by run, each run of uncrossed
// actual cells decided by one cell midpoint, since no polygon edge can pass between two such cells.
// All marks live beside the records, so a classification reads the grid only.
#include <algorithm>
#include <cmath>
#include <limits>

#include "grid/VelkSurfaceGridImp.h"
#include "grid/VelkSurfaceGridPolygonCells.h"
#include "platform/math/VelkClip.h"
#include "platform/math/VelkGeUtils.h"

namespace {

using Record = VelkSurfaceGridPointRecord;
using Cell = VelkSurfaceGridCell;
using CellIndex = VelkSurfaceGridCellIndex;
using Cells = VelkSurfaceGridPolygonCells;

constexpr int kNone = 4;
// The cell across edge 0, 1, 2, 3.
constexpr int kAcrossDi[4] = {-1, 0, 1, 0};
constexpr int kAcrossDj[4] = {0, -1, 0, 1};

bool isActualCell(const VelkSurfaceGridImp& grid, std::int64_t i, std::int64_t j)
{
    if (!VelkSurfaceGridImp::isNodeIndex(i) || !VelkSurfaceGridImp::isNodeIndex(j)) return false;
    const Record* record = grid.store().find(static_cast<std::int32_t>(i), static_cast<std::int32_t>(j));
    constexpr std::uint32_t kCornerOfActualCell = Record::kHasElevation | Record::kActualCell;
    return record && (record->flags & kCornerOfActualCell) == kCornerOfActualCell;
}

bool sameInPlan(const KoGePoint3d& a, const KoGePoint3d& b)
{
    const double tol = KoGeContext::gTol.equalPoint();
    return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol;
}

// One walk along a polygon edge: each stretch between two reports passes through the cell of the
// later report, or runs along one of its sides.
struct CrossedCellsStep {
    CrossedCellsStep(VelkSurfaceGridImp* g, Cells* c) : grid(g), cells(c) {}
    VelkSurfaceGridImp* grid;
    Cells* cells;
    bool hasPrevious = false;
    bool failed = false;
    Cell previous;
    int previousEdge = kNone, previousCorner = kNone;
};

bool polygonCrossedCellsStepCallback(Cell& cell, VelkSurfaceGrid::VelkSurfaceGridCellEdge edge,
                                     VelkSurfaceGrid::VelkSurfaceGridCellPoint corner, double, double, double,
                                     void* user)
{
    auto& s = *static_cast<CrossedCellsStep*>(user);
    if (s.hasPrevious) {
        int edgeInCell, cornerInCell;
        if (!s.grid->translateCellLocation(s.previous, s.previousEdge, s.previousCorner, cell, edgeInCell,
                                           cornerInCell)) {
            s.failed = true;
            return false;
        }
        // A stretch along a side of the cell (which then lies on its left) crosses neither the cell
        // nor the one across; the pair is kept, so that no fill passes between them.
        int along = kNone;
        if (cornerInCell != kNone) {
            const int next =
                VelkSurfaceGrid::nextEdge(static_cast<VelkSurfaceGrid::VelkSurfaceGridCellEdge>(cornerInCell));
            if (edge == next || corner == next) along = next;
        } else if (edgeInCell != kNone) {
            const auto side = static_cast<VelkSurfaceGrid::VelkSurfaceGridCellEdge>(edgeInCell);
            if (corner == VelkSurfaceGrid::nextPoint(side) || edge == side) along = edgeInCell;
        }
        std::int32_t i, j;
        cell.corner(0).locator.topLevelCoords(i, j);
        if (along != kNone) {
            const std::int64_t ni = std::int64_t{i} + kAcrossDi[along], nj = std::int64_t{j} + kAcrossDj[along];
            if (VelkSurfaceGridImp::isNodeIndex(ni) && VelkSurfaceGridImp::isNodeIndex(nj))
                s.cells->alongSides.push_back({{i, j}, {static_cast<std::int32_t>(ni), static_cast<std::int32_t>(nj)}});
        } else if (isActualCell(*s.grid, i, j) && s.cells->take(i, j)) {
            s.cells->crossed.push_back({i, j});
        }
    }
    s.hasPrevious = true;
    s.previous = cell;
    s.previousEdge = edge;
    s.previousCorner = corner;
    return true;
}

// The range of cells that can lie inside the polygon: those its vertices' lattice box touches.
struct CellRange {
    std::int64_t iMin, iMax, jMin, jMax;
    bool holds(std::int64_t i, std::int64_t j) const { return i >= iMin && i <= iMax && j >= jMin && j <= jMax; }
};

} // namespace

VelkSurfaceStatus::Status VelkSurfaceGridImp::preparePolygon(KoArray<KoGePoint3d>& polygon, bool flattenZ)
{
    if (polygon.length() == 0) return VelkSurfaceStatus::kInvalidBoundary;
    if (flattenZ)
        for (KoGePoint3d& p : polygon) p.z = 0.0;
    if (!sameInPlan(polygon[polygon.length() - 1], polygon[0])) polygon.append(KoGePoint3d(polygon[0]));
    VelkGeUtils::setPolygonDirection(polygon, false);
    return VelkGeUtils::isSimplePolygon(polygon) ? VelkSurfaceStatus::kOk : VelkSurfaceStatus::kInvalidBoundary;
}

int VelkSurfaceGridImp::collectPolygonCrossedCells(const KoArray<KoGePoint3d>& polygon, Cells& cells)
{
    // Only the parts of the edges near the index rectangle can cross an actual cell: a polygon far
    // larger than the grid is not walked across the empty lattice around it.
    for (std::int32_t k = 1; k < polygon.length(); ++k) {
        const KoGePoint3d& from = polygon[k - 1];
        const KoGePoint3d& to = polygon[k];
        // A repeated vertex is no edge: its point alone would mark the cell chosen for it.
        KoGePoint3d start, end;
        if (sameInPlan(from, to) || !clipToIndexRectangle(from, to, start, end)) continue;
        CrossedCellsStep step(this, &cells);
        if (!enumCellPointsAlongLine(start.x, start.y, end.x, end.y, &polygonCrossedCellsStepCallback, &step))
            return VelkSurfaceStatus::kFailed;
    }
    return VelkSurfaceStatus::kOk;
}

bool VelkSurfaceGridImp::clipToIndexRectangle(const KoGePoint3d& from, const KoGePoint3d& to, KoGePoint3d& start,
                                              KoGePoint3d& end) const
{
    if (m_numCols == 0 || m_numRows == 0) return false;
    const auto lattice = [&](const KoGePoint3d& p, double& fi, double& fj) {
        const double dx = p.x - m_geometry.originX, dy = p.y - m_geometry.originY;
        fi = (dx * m_ax + dy * m_ay) * m_xReciprocal * m_xReciprocal;
        fj = (dx * m_bx + dy * m_by) * m_yReciprocal * m_yReciprocal;
    };
    double fi1, fj1, fi2, fj2;
    lattice(from, fi1, fj1);
    lattice(to, fi2, fj2);
    // The parameter range of the edge within the box, two cells beyond the rectangle on every side.
    double t0 = 0.0, t1 = 1.0;
    const auto cut = [&](double f1, double f2, double lo, double hi) {
        const double d = f2 - f1;
        if (d == 0.0) return f1 >= lo && f1 <= hi;
        double a = (lo - f1) / d, b = (hi - f1) / d;
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        return t0 <= t1;
    };
    constexpr double kMargin = 2.0;
    if (!cut(fi1, fi2, double(m_colBase) - kMargin, double(m_colBase) + m_numCols + kMargin) ||
        !cut(fj1, fj2, double(m_rowBase) - kMargin, double(m_rowBase) + m_numRows + kMargin))
        return false;
    const auto at = [&](double t) {
        return KoGePoint3d(from.x + t * (to.x - from.x), from.y + t * (to.y - from.y), from.z + t * (to.z - from.z));
    };
    start = t0 > 0.0 ? at(t0) : from;
    end = t1 < 1.0 ? at(t1) : to;
    return true;
}

int VelkSurfaceGridImp::fillPolygonCells(const KoArray<KoGePoint3d>& polygon, const VelkClip& clip, bool inside,
                                         Cells& cells)
{
    // Where the outline runs along a side, the cell on the other side than the one asked for (the right
    // of a counter-clockwise polygon lies outside) closes the side.
    for (const auto& [left, right] : cells.alongSides) {
        const CellIndex closed = inside ? right : left;
        if (isActualCell(*this, closed.i, closed.j)) cells.marks.set(closed.i, closed.j, Cells::kTaken);
    }
    const auto onRequestedSide = [&](std::int32_t i, std::int32_t j) {
        double x0, y0, x2, y2;
        nodePosition(i, j, x0, y0);
        nodePosition(i + 1, j + 1, x2, y2);
        return clip.pointInPolygon(KoGePoint3d(0.5 * (x0 + x2), 0.5 * (y0 + y2), 0.0)) == inside;
    };
    // Inside, only cells within the polygon's box can be filled.
    CellRange range{std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(),
                    std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()};
    if (inside) polygonCellRange(polygon, range.iMin, range.iMax, range.jMin, range.jMax);

    // Column by column, rows ascending, in the order of the records: a run of cells one above the
    // other, each actual and neither crossed nor closed off, lies on one side of the outline, since
    // nothing else can part two such neighbours; one midpoint decides the run.
    struct Run {
        bool open = false;
        std::int32_t i = 0, j = 0;
        bool onSide = false;
    } run;
    constexpr std::uint32_t kCornerOfActualCell = Record::kHasElevation | Record::kActualCell;
    m_store->forEachNodeByColumns([&](std::int32_t i, std::int32_t j, const Record& record) {
        const bool free =
            (record.flags & kCornerOfActualCell) == kCornerOfActualCell && range.holds(i, j) && !cells.isTaken(i, j);
        if (!free) {
            run.open = false;
            return true;
        }
        const bool continues = run.open && run.i == i && std::int64_t{run.j} + 1 == j;
        run = Run{true, i, j, continues ? run.onSide : onRequestedSide(i, j)};
        if (run.onSide) cells.marks.set(i, j, Cells::kFilled);
        return true;
    });
    return VelkSurfaceStatus::kOk;
}

void VelkSurfaceGridImp::polygonCellRange(const KoArray<KoGePoint3d>& polygon, std::int64_t& iMin, std::int64_t& iMax,
                                          std::int64_t& jMin, std::int64_t& jMax) const
{
    double fiMin = std::numeric_limits<double>::max(), fiMax = std::numeric_limits<double>::lowest();
    double fjMin = fiMin, fjMax = fiMax;
    for (const KoGePoint3d& p : polygon) {
        const double dx = p.x - m_geometry.originX, dy = p.y - m_geometry.originY;
        const double fi = (dx * m_ax + dy * m_ay) * m_xReciprocal * m_xReciprocal;
        const double fj = (dx * m_bx + dy * m_by) * m_yReciprocal * m_yReciprocal;
        fiMin = std::min(fiMin, fi), fiMax = std::max(fiMax, fi);
        fjMin = std::min(fjMin, fj), fjMax = std::max(fjMax, fj);
    }
    // A cell whose midpoint lies inside has its corner 0 within a cell of the box; one cell more on
    // each side covers the rounding. Clamped to the node indices (a far polygon keeps the whole range).
    const auto clampIndex = [](double f) {
        return static_cast<std::int64_t>(std::clamp(f, double(kMinIndex), double(kMaxIndex)));
    };
    iMin = clampIndex(std::floor(fiMin) - 1), iMax = clampIndex(std::floor(fiMax) + 1);
    jMin = clampIndex(std::floor(fjMin) - 1), jMax = clampIndex(std::floor(fjMax) + 1);
}

// Boundaries.

VelkSurfaceStatus::Status VelkSurfaceGridImp::addBoundary(KoArray<KoGePoint3d>& polygon,
                                                          VelkSurface::VelkSurfaceBoundaryType type, bool)
{
    const std::int32_t entryLength = polygon.length();
    VelkSurfaceStatus::Status status = preparePolygon(polygon, false);
    const VelkClip clip(polygon, false);
    if (status == VelkSurfaceStatus::kOk && !clip.isValid()) status = VelkSurfaceStatus::kInvalidBoundary;
    Cells cells(*m_store);
    if (status == VelkSurfaceStatus::kOk)
        status = static_cast<VelkSurfaceStatus::Status>(collectPolygonCrossedCells(polygon, cells));
    if (status == VelkSurfaceStatus::kOk)
        status = static_cast<VelkSurfaceStatus::Status>(fillPolygonCells(polygon, clip, true, cells));
    if (status == VelkSurfaceStatus::kOk) applyBoundary(type, cells);
    polygon.setLength(std::min(entryLength, polygon.length()));
    return status;
}

void VelkSurfaceGridImp::applyBoundary(VelkSurface::VelkSurfaceBoundaryType type, const Cells& cells)
{
    // Type 4 hides everything first; types 1 and 3 show the inside, every other type hides it. The
    // crossed cells are left as they are (type 4 hides them with the rest).
    if (type == VelkSurface::kHideAllShowInside) hideAllCells();
    const bool show = type == VelkSurface::kHideAllShowInside || type == VelkSurface::kShowInside ||
                      type == VelkSurface::kShowInsideIgnoringBorders;
    cells.forEachFilled([&](std::int32_t i, std::int32_t j) {
        Record* record = m_store->find(i, j);
        if (show)
            record->flags |= Record::kVisibleCell;
        else
            record->flags &= ~Record::kVisibleCell;
        return true;
    });
}

void VelkSurfaceGridImp::hideAllCells()
{
    // Plain cells in their corner-0 records, in storage order; the leaf sub-cells of subdivided cells
    // in theirs, through the cell walk.
    if (!m_subdivisionPoints.empty()) {
        (void)enumCells(
            [](Cell& cell, void*) {
                cell.setVisibility(false);
                return true;
            },
            nullptr);
        return;
    }
    constexpr std::uint32_t kCornerOfActualCell = Record::kHasElevation | Record::kActualCell;
    m_store->forEachNode([](std::int32_t, std::int32_t, Record& record) {
        if ((record.flags & kCornerOfActualCell) == kCornerOfActualCell) record.flags &= ~Record::kVisibleCell;
        return true;
    });
}
