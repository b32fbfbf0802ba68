// Cells against a polygon, and boundaries. The polygon's edges are walked across the lattice to find
// the cells they cross; the cells on one side are then filled part by part, each part of
// edge-connected uncrossed actual cells decided by one cell midpoint, since no polygon edge can pass
// between two such cells. All marks live beside the records, so a classification reads the grid only.
#include <algorithm>
#include <cmath>
#include <deque>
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

// One walk along a polygon edge: each stretch between two reports marks the cell it passes through.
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
        // A stretch along a side of the cell (which then lies on its left) passes through the cell
        // across that side, outside a counter-clockwise polygon.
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
        const std::int64_t ni = std::int64_t{i} + (along == kNone ? 0 : kAcrossDi[along]);
        const std::int64_t nj = std::int64_t{j} + (along == kNone ? 0 : kAcrossDj[along]);
        if (isActualCell(*s.grid, ni, nj)) {
            const auto ci = static_cast<std::int32_t>(ni), cj = static_cast<std::int32_t>(nj);
            if (!s.cells->marks.test(ci, cj, Cells::kCrossed)) {
                s.cells->marks.set(ci, cj, Cells::kCrossed);
                s.cells->crossed.push_back({ci, cj});
            }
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
    for (std::int32_t k = 1; k < polygon.length(); ++k) {
        const KoGePoint3d& from = polygon[k - 1];
        const KoGePoint3d& to = polygon[k];
        // A repeated vertex is no edge: its point alone would mark the cell chosen for it.
        if (sameInPlan(from, to)) continue;
        CrossedCellsStep step(this, &cells);
        if (!enumCellPointsAlongLine(from.x, from.y, to.x, to.y, &polygonCrossedCellsStepCallback, &step))
            return VelkSurfaceStatus::kFailed;
    }
    return VelkSurfaceStatus::kOk;
}

int VelkSurfaceGridImp::fillPolygonCells(const KoArray<KoGePoint3d>& polygon, const VelkClip& clip, bool inside,
                                         Cells& cells)
{
    const auto isFresh = [&](std::int64_t i, std::int64_t j) {
        return isActualCell(*this, i, j) &&
               !cells.marks.test(static_cast<std::int32_t>(i), static_cast<std::int32_t>(j),
                                 Cells::kCrossed | Cells::kVisited);
    };
    const auto onRequestedSide = [&](std::int32_t i, std::int32_t j) {
        double x0, y0, x2, y2;
        nodePosition(i, j, x0, y0);
        nodePosition(i + 1, j + 1, x2, y2);
        return clip.pointInPolygon(KoGePoint3d(0.5 * (x0 + x2), 0.5 * (y0 + y2), 0.0)) == inside;
    };
    // Flood from the queued cells through fresh edge neighbours, marking them visited and, on the
    // requested side, filled.
    std::deque<CellIndex> queue;
    const auto flood = [&](std::uint8_t bits) {
        while (!queue.empty()) {
            const CellIndex c = queue.front();
            queue.pop_front();
            for (int e = 0; e < 4; ++e) {
                const std::int64_t ni = std::int64_t{c.i} + kAcrossDi[e], nj = std::int64_t{c.j} + kAcrossDj[e];
                if (!isFresh(ni, nj)) continue;
                const CellIndex n{static_cast<std::int32_t>(ni), static_cast<std::int32_t>(nj)};
                cells.marks.set(n.i, n.j, bits);
                queue.push_back(n);
            }
        }
    };
    const auto seed = [&](std::int32_t i, std::int32_t j) {
        const bool side = onRequestedSide(i, j);
        cells.marks.set(i, j, side ? Cells::kVisited | Cells::kFilled : Cells::kVisited);
        return side;
    };

    // Beside the crossed cells, seeds on the requested side flood their parts.
    for (const CellIndex c : cells.crossed)
        for (int e = 0; e < 4; ++e) {
            const std::int64_t ni = std::int64_t{c.i} + kAcrossDi[e], nj = std::int64_t{c.j} + kAcrossDj[e];
            if (!isFresh(ni, nj)) continue;
            const CellIndex n{static_cast<std::int32_t>(ni), static_cast<std::int32_t>(nj)};
            if (seed(n.i, n.j)) queue.push_back(n);
        }
    flood(Cells::kVisited | Cells::kFilled);

    // Parts that touch no crossed cell (the polygon around all of them, or around an island in a gap),
    // and the rest of parts whose seed was on the other side: one test each, then flooded either way
    // so that no cell of the part is tested again.
    CellRange range{std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(),
                    std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()};
    if (inside) polygonCellRange(polygon, range.iMin, range.iMax, range.jMin, range.jMax);
    m_store->forEachNode([&](std::int32_t i, std::int32_t j, const Record&) {
        if (!range.holds(i, j) || !isFresh(i, j)) return true;
        const bool side = seed(i, j);
        queue.push_back({i, j});
        flood(side ? Cells::kVisited | Cells::kFilled : Cells::kVisited);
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
    if (type == VelkSurface::kHideAllShowInside)
        (void)enumCells(
            [](Cell& cell, void*) {
                cell.setVisibility(false);
                return true;
            },
            nullptr);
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
