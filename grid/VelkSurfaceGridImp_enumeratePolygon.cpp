// The polygon enumerations of a grid. Two techniques serve them: the cell-side test clips the four
// sides of every cell against the polygon and takes the cell at the first piece on the wanted side;
// the classification of the boundaries splits the cells into those the outline crosses and those
// filled on one side. Whole cells are reported, never clipped. All of them only read the grid.
#include <cmath>

#include "VelkSurfaceUtils.h"
#include "grid/VelkSurfaceGridImp.h"
#include "grid/VelkSurfaceGridPolygonCells.h"
#include "platform/math/VelkClip.h"

namespace {

using Cell = VelkSurfaceGridCell;
using Cells = VelkSurfaceGridPolygonCells;
using Edge = VelkSurfaceGrid::VelkSurfaceGridCellEdge;

constexpr Edge kEdgeOrder[4] = {VelkSurfaceGrid::kBottomEdge, VelkSurfaceGrid::kRightEdge, VelkSurfaceGrid::kTopEdge,
                                VelkSurfaceGrid::kLeftEdge};

// The cell-side test over every cell of the cell walk: a cell goes to onCell at the first piece of one
// of its sides (corner 0 to 1, 1 to 2, 2 to 3, 3 to 0) on the wanted side; false as soon as onCell is.
template <class F>
bool enumCellsBySides(VelkSurfaceGridImp& grid, const VelkClip& clip, bool wantOutside, F& onCell)
{
    struct Context {
        const VelkClip* clip;
        bool wantOutside;
        F* onCell;
        VelkClip::PieceCallback piece;
        Cell* cell = nullptr;
        bool taken = false;
        bool result = true;
    };
    const VelkClip::PieceCallback piece = [](const KoGePoint3d&, const KoGePoint3d&, void* user) {
        auto& c = *static_cast<Context*>(user);
        if (c.taken) return c.result;
        c.taken = true;
        c.result = (*c.onCell)(*c.cell);
        return c.result;
    };
    Context context{&clip, wantOutside, &onCell, piece};
    return grid.enumCells(
        [](Cell& cell, void* user) {
            auto& c = *static_cast<Context*>(user);
            c.cell = &cell;
            c.taken = false;
            c.result = true;
            bool result = true;
            for (int side = 0; side < 4 && !c.taken; ++side) {
                KoGePoint3d from, to;
                VelkSurfaceGridImp::cornerPoint(cell, side, from);
                VelkSurfaceGridImp::cornerPoint(cell, (side + 1) % 4, to);
                result = c.wantOutside ? c.clip->go(from, to, nullptr, nullptr, c.piece, &c)
                                       : c.clip->go(from, to, c.piece, &c, nullptr, nullptr);
            }
            return result;
        },
        &context);
}

// A cell's triangles, each as three points, to the caller; false when the callback is, or when the
// cell has no triangles.
bool reportCellTriangles(VelkSurfaceGridImp& grid, const Cell& cell, VelkSurface::TriangleCallback callback, void* data,
                         KoArray<KoGePoint3d>& corners)
{
    VelkSurfaceGridCellTriangles triangles;
    if (grid.cellTriangles(cell, triangles) <= 0) return false;
    for (int t = 0; t < triangles.count; ++t) {
        corners.setLength(3);
        corners[0] = triangles.a(t);
        corners[1] = triangles.b(t);
        corners[2] = triangles.c(t);
        if (!callback(corners, data)) return false;
    }
    return true;
}

bool samePlanPoint(const KoGePoint3d& a, const KoGePoint3d& b)
{
    const double tol = KoGeContext::gTol.equalPoint();
    return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol;
}

} // namespace

bool VelkSurfaceGridImp::enumCellsPolygon(KoArray<KoGePoint3d>& polygon, VelkSurfaceGrid::CellCallback inside,
                                          void* insideData, VelkSurfaceGrid::CellCallback outside, void* outsideData)
{
    VelkClip clip(polygon, false);
    if (!clip.isValid()) return false;
    // Sides along the border count on the side of the polygon's inside, so a cell lying against the
    // border from outside is not taken as inside.
    clip.setAllowCoincidentLines(false);
    const bool wantOutside = outside != nullptr;
    const VelkSurfaceGrid::CellCallback callback = wantOutside ? outside : inside;
    void* data = wantOutside ? outsideData : insideData;
    if (!callback) return true;
    auto onCell = [&](Cell& cell) { return callback(cell, data); };
    return enumCellsBySides(*this, clip, wantOutside, onCell);
}

bool VelkSurfaceGridImp::enumContourBandsPolygon(const KoArray<KoGePoint3d>& polygon,
                                                 VelkSurface::ContourBandCallback inside, void* insideData,
                                                 VelkSurface::ContourBandCallback outside, void* outsideData,
                                                 std::vector<std::pair<double, double>>& bands, bool split)
{
    const VelkClip clip(polygon, false);
    if (!clip.isValid()) return false;
    const bool wantOutside = outside != nullptr;
    VelkSurfaceImpEnumContourBandsData request;
    request.callback = wantOutside ? outside : inside;
    request.data = wantOutside ? outsideData : insideData;
    request.bands = &bands;
    request.split = split;
    request.imp = this;
    if (!request.callback) return true;
    KoArray<KoGePoint3d> corners;
    auto onCell = [&](Cell& cell) {
        if (!cell.isVisible()) return true;
        VelkSurfaceGridCellTriangles triangles;
        if (cellTriangles(cell, triangles) <= 0) return false; // a visible cell without triangles
        for (int t = 0; t < triangles.count; ++t) {
            corners.setLength(3);
            corners[0] = triangles.a(t);
            corners[1] = triangles.b(t);
            corners[2] = triangles.c(t);
            KoGePoint3d low, mid, high;
            VelkSurfaceUtils::getLowMidHighPoints(corners, low, mid, high);
            if (!enumContourBandsInTriangle(low, mid, high, &request)) return false;
        }
        return true;
    };
    return enumCellsBySides(*this, clip, wantOutside, onCell);
}

bool VelkSurfaceGridImp::enumTrianglesPolygon(const KoArray<KoGePoint3d>& polygon,
                                              VelkSurface::TriangleCallback callback, void* data, bool inside)
{
    KoArray<KoGePoint3d> copy(polygon);
    KoArray<KoGePoint3d> corners;
    struct Context {
        VelkSurfaceGridImp* grid;
        VelkSurface::TriangleCallback callback;
        void* data;
        KoArray<KoGePoint3d>* corners;
    } context{this, callback, data, &corners};
    // Hidden cells too: the caller asked for the cells the polygon touches.
    const VelkSurfaceGrid::CellCallback onCell = [](Cell& cell, void* user) {
        auto& c = *static_cast<Context*>(user);
        return !c.callback || reportCellTriangles(*c.grid, cell, c.callback, c.data, *c.corners);
    };
    return inside ? enumCellsPolygon(copy, onCell, &context, nullptr, nullptr)
                  : enumCellsPolygon(copy, nullptr, nullptr, onCell, &context);
}

bool VelkSurfaceGridImp::enumTrianglesInOrOnPolygon(const KoArray<KoGePoint3d>& polygon,
                                                    VelkSurface::TriangleInOrOnCallback callback, void* data,
                                                    bool includeCrossed)
{
    KoArray<KoGePoint3d> prepared(polygon);
    if (preparePolygon(prepared, true) != VelkSurfaceStatus::kOk) return false;
    const VelkClip clip(prepared, false);
    if (!clip.isValid()) return false;
    Cells cells(*m_store);
    if (collectPolygonCrossedCells(prepared, cells) != VelkSurfaceStatus::kOk) return false;
    (void)fillPolygonCells(prepared, clip, true, cells);

    // A visible cell's triangles with the border flags of their edges (those on a cell side that borders
    // a missing or hidden cell); hidden cells are passed over.
    KoArray<KoGePoint3d> corners;
    const auto report = [&](std::int32_t i, std::int32_t j) {
        Cell cell;
        cellAtIJ(cell, i, j);
        if (!cell.isVisible()) return true;
        VelkSurfaceGridCellTriangles triangles;
        if (cellTriangles(cell, triangles) <= 0) return false;
        bool border[4];
        for (int e = 0; e < 4; ++e) border[e] = isBorderEdge(cell, e);
        const auto onBorder = [&](int t, int side) {
            const int edge = triangles.edge(t, side);
            return edge < 4 && border[edge];
        };
        for (int t = 0; t < triangles.count; ++t) {
            corners.setLength(3);
            corners[0] = triangles.a(t);
            corners[1] = triangles.b(t);
            corners[2] = triangles.c(t);
            if (callback && !callback(corners, onBorder(t, 0), onBorder(t, 1), onBorder(t, 2), data)) return false;
        }
        return true;
    };
    if (!cells.forEachFilled(report)) return false;
    if (includeCrossed)
        for (const VelkSurfaceGridCellIndex cell : cells.crossed)
            if (!report(cell.i, cell.j)) return false;
    return true;
}

bool VelkSurfaceGridImp::enumEdgesPolygon(const KoArray<KoGePoint3d>& polygon,
                                          VelkSurfaceGrid::EdgePolygonCallback inside, void* insideData,
                                          VelkSurfaceGrid::EdgePolygonCallback outside, void* outsideData,
                                          bool reportPartial)
{
    if (polygon.length() == 0) return true;
    KoArray<KoGePoint3d> prepared(polygon);
    (void)preparePolygon(prepared, true);
    const VelkClip clip(prepared, false);
    if (!clip.isValid()) return false;
    Cells cells(*m_store);
    if (collectPolygonCrossedCells(prepared, cells) != VelkSurfaceStatus::kOk) return false;

    // The edges of the crossed visible cells: a piece that is the whole edge is reported as the edge,
    // a part only when asked for.
    struct EdgePieces {
        VelkSurfaceGrid::EdgePolygonCallback callback;
        void* data;
        bool reportPartial;
        Cell* cell;
        Edge edge;
        KoGePoint3d start, end;
    };
    EdgePieces insidePieces{inside, insideData, reportPartial, nullptr, VelkSurfaceGrid::kNoCellEdge, {}, {}};
    EdgePieces outsidePieces{outside, outsideData, reportPartial, nullptr, VelkSurfaceGrid::kNoCellEdge, {}, {}};
    const VelkClip::PieceCallback onPiece = [](const KoGePoint3d& from, const KoGePoint3d& to, void* user) {
        auto& p = *static_cast<EdgePieces*>(user);
        const bool whole = samePlanPoint(from, p.start) && samePlanPoint(to, p.end);
        if (!whole && !p.reportPartial) return true;
        return p.callback(*p.cell, p.edge, p.data, !whole);
    };
    for (const VelkSurfaceGridCellIndex index : cells.crossed) {
        Cell cell;
        cellAtIJ(cell, index.i, index.j);
        if (!cell.isVisible()) continue;
        for (const Edge edge : kEdgeOrder) {
            KoGePoint3d start, end;
            cell.endPointsOfEdge(edge, start, end);
            for (EdgePieces* pieces : {&insidePieces, &outsidePieces})
                *pieces = EdgePieces{pieces->callback, pieces->data, reportPartial, &cell, edge, start, end};
            if (!clip.go(start, end, inside ? onPiece : nullptr, &insidePieces, outside ? onPiece : nullptr,
                         &outsidePieces))
                return false;
        }
    }

    // The filled cells of each side, every edge whole, whatever their visibility.
    const auto reportFilled = [&](VelkSurfaceGrid::EdgePolygonCallback callback, void* data, bool insideFill) {
        (void)fillPolygonCells(prepared, clip, insideFill, cells);
        return cells.forEachFilled([&](std::int32_t i, std::int32_t j) {
            Cell cell;
            cellAtIJ(cell, i, j);
            for (const Edge edge : kEdgeOrder)
                if (!callback(cell, edge, data, false)) return false;
            return true;
        });
    };
    if (inside && !reportFilled(inside, insideData, true)) return false;
    if (outside) {
        cells.resetFill();
        if (!reportFilled(outside, outsideData, false)) return false;
    }
    return true;
}
