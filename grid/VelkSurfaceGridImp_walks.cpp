// The two walks everything else builds on (cells, and points), both descending into subdivided
// cells, and the point and triangle enumerations over them. A walk's callbacks must not add points:
// a new block moves the records under the walk.
#include "grid/VelkSurfaceGridCellCornersWalk.h"
#include "grid/VelkSurfaceGridImp.h"
#include "platform/math/VelkClip.h"
#include "platform/utility/VelkProgress.h"

namespace {

using Record = VelkSurfaceGridPointRecord;
using Cell = VelkSurfaceGridCell;
using Locator = VelkSurfaceGridPointLocator;

// The numbers serve twice: as the quadrant for subCell and, cast to Link, as the link subLinkData
// follows from a midpoint. Their order here is the order in which sub cells and their points are
// reported.
constexpr int kCornerQuadrants[4] = {0, 3, 2, 1};
// The clock is read for the cancellation poll only every so many nodes.
constexpr std::uint32_t kNodesPerCancelCheck = 256;

// Runs a grid-point walk with a callable.
template <class F>
bool walkGridPoints(VelkSurfaceGridImp& grid, bool byColumns, F& f)
{
    // The lambda captures nothing, so it converts to the plain callback pointer; the callable
    // itself travels through data and has to outlive the walk.
    return grid.enumGridPoints([](VelkSurfaceGridPoint& point, void* data) { return (*static_cast<F*>(data))(point); },
                               &f, byColumns);
}

// Each point to the inside or the outside callback by the polygon's clip (border outside); a side
// without callback accepts its points.
template <class Callback>
bool enumPointsBySide(VelkSurfaceGridImp& grid, const KoArray<KoGePoint3d>& polygon, Callback inside, void* insideData,
                      Callback outside, void* outsideData)
{
    const VelkClip clip(polygon, false);
    // The side's callback decides whether the walk goes on: its false ends the walk for both
    // sides.
    auto report = [&](VelkSurfaceGridPoint& point) {
        if (clip.pointInPolygon(KoGePoint3d(point))) return !inside || inside(point, insideData);
        return !outside || outside(point, outsideData);
    };
    return walkGridPoints(grid, false, report);
}

// Plan position only: z stays 0 because the elevation comes from the point's record. For (0, 0)
// and (10, 4) it gives (5, 2).
KoGePoint3d halfway(const Cell::Corner& a, const Cell::Corner& b)
{
    return {0.5 * (a.x + b.x), 0.5 * (a.y + b.y), 0.0};
}

} // namespace

// Cells.

bool VelkSurfaceGridImp::enumCells(VelkSurfaceGrid::CellCallback callback, void* data)
{
    constexpr std::uint32_t kCornerOfActualCell = Record::kHasElevation | Record::kActualCell;
    return m_store->forEachNode([&](std::int32_t i, std::int32_t j, Record& record) {
        // Both bits are required, hence the comparison with the whole mask. A node with an
        // elevation but no actual cell is passed over with true, so the walk continues.
        if ((record.flags & kCornerOfActualCell) != kCornerOfActualCell) return true;
        Cell cell;
        cellAtIJ(cell, i, j);
        VelkSurfaceGridPointDataEx node = handleOf(i, j);
        // With the record filled in, getRecord returns it directly and needs no lookup by indexes.
        node.record = &record;
        // A cell's first subdivision midpoint hangs on the upper right link of its corner 0 node;
        // without one the cell is reported whole.
        const VelkSurfaceGridPointDataEx midpoint = subLinkData(node, Link::kUpperRight);
        if (midpoint.record) return enumSubCells(cell, midpoint, callback, data, 0);
        return callback(cell, data);
    });
}

// Replaces a subdivided cell by its quadrants, depth first. A midpoint with no further links
// yields four callbacks, and the undivided parent is not reported.
bool VelkSurfaceGridImp::enumSubCells(const Cell& cell, const VelkSurfaceGridPointDataEx& midpoint,
                                      VelkSurfaceGrid::CellCallback callback, void* data, int depth)
{
    for (const int quadrant : kCornerQuadrants) {
        Cell sub;
        subCell(cell, midpoint, quadrant, sub);
        const VelkSurfaceGridPointDataEx next = subLinkData(midpoint, static_cast<Link>(quadrant));
        // At the depth limit a quadrant is reported as a cell even if it has a midpoint, so the
        // area stays covered and links that loop cannot recurse without end.
        const bool more = next.record && depth < kMaxSubdivisionDepth
                              ? enumSubCells(sub, next, callback, data, depth + 1)
                              : callback(sub, data);
        if (!more) return false;
    }
    return true;
}

// Points.

bool VelkSurfaceGridImp::enumGridPoints(VelkSurfaceGrid::GridPointCallback callback, void* data, bool byColumns)
{
    std::uint32_t sinceCheck = 0;
    const auto atNode = [&](std::int32_t i, std::int32_t j, Record& record) {
        if (!enumPointsAtNode(i, j, record, callback, data)) return false;
        // Nodes without elevation count too. The first 255 nodes return here, the 256th resets the
        // count and polls.
        if (++sinceCheck < kNodesPerCancelCheck) return true;
        sinceCheck = 0;
        // Cancellation ends the walk with false, the same result as a callback that stops it.
        return !VelkProgress::pollCanceled(VelkProgress::kTaskReportIntervalNs);
    };
    // The result is held back so that the marks are cleared after a stopped or cancelled walk as
    // well; a leftover mark would make the next walk skip that side point. As the marks live in
    // the shared records, a callback must not start another point walk on this grid.
    const bool result = byColumns ? m_store->forEachNodeByColumns(atNode) : m_store->forEachNode(atNode);
    // A side point is shared by two cells and marked when reported once; the marks end with the walk.
    for (Record& side : m_sidePoints) side.flags &= ~Record::kPointProcessed;
    return result;
}

bool VelkSurfaceGridImp::enumPointsAtNode(std::int32_t i, std::int32_t j, Record& record,
                                          VelkSurfaceGrid::GridPointCallback callback, void* data)
{
    // Without an elevation at corner 0 the subdivision points of its cell are left out too.
    if (!(record.flags & Record::kHasElevation)) return true;
    VelkSurfaceGridPoint point;
    double x, y;
    nodePosition(i, j, x, y);
    point.set(x, y, Locator(i, j), handleOf(i, j));
    if (callback && !callback(point, data)) return false;
    VelkSurfaceGridPointDataEx node = handleOf(i, j);
    node.record = &record;
    const VelkSurfaceGridPointDataEx midpoint = subLinkData(node, Link::kUpperRight);
    if (!midpoint.record) return true;
    Cell cell;
    cellAtIJ(cell, i, j);
    // The corner node's locator goes down unchanged, so every subdivision point at any depth
    // reports the indexes (i, j) of the outer cell.
    return enumSubdivisionPoints(cell, midpoint, Locator(i, j), callback, data, 0);
}

// Reports the midpoint, then the four side points, then descends into the quadrants.
bool VelkSurfaceGridImp::enumSubdivisionPoints(const Cell& cell, const VelkSurfaceGridPointDataEx& midpoint,
                                               const Locator& locator, VelkSurfaceGrid::GridPointCallback callback,
                                               void* data, int depth)
{
    VelkSurfaceGridPoint point;
    // Corners 0 and 2 are diagonal. With corners (0, 0), (10, 0), (10, 10) and (0, 10) the
    // midpoint is (5, 5) and the right side point, between corners 1 and 2, is (10, 5).
    const KoGePoint3d m = halfway(cell.corner(0), cell.corner(2));
    point.set(m.x, m.y, locator, midpoint);
    if (callback && !callback(point, data)) return false;

    // Sides top, bottom, left, right, each between the two corners it joins.
    struct Side {
        Link link;
        int from, to;
    };
    static constexpr Side kSides[4] = {{Locator::kTopSide, 2, 3},
                                       {Locator::kBottomSide, 0, 1},
                                       {Locator::kLeftSide, 0, 3},
                                       {Locator::kRightSide, 1, 2}};
    for (const Side& side : kSides) {
        const VelkSurfaceGridPointDataEx sidePoint = sideLinkData(midpoint, side.link);
        const Record* record = sidePoint.getRecord();
        if (record && (record->flags & Record::kPointProcessed)) continue;
        // Marked before the callback, so the neighbouring cell that shares this side skips it.
        // Without a record nothing is marked, yet the point is still reported.
        sidePoint.setFlags(Record::kPointProcessed);
        const KoGePoint3d at = halfway(cell.corner(side.from), cell.corner(side.to));
        point.set(at.x, at.y, locator, sidePoint);
        if (callback && !callback(point, data)) return false;
    }
    for (const int quadrant : kCornerQuadrants) {
        const VelkSurfaceGridPointDataEx next = subLinkData(midpoint, static_cast<Link>(quadrant));
        // Unlike enumSubCells, a quadrant at the depth limit adds nothing here: its corners are
        // points already reported by this level or those above.
        if (!next.record || depth >= kMaxSubdivisionDepth) continue;
        Cell sub;
        subCell(cell, midpoint, quadrant, sub);
        if (!enumSubdivisionPoints(sub, next, locator, callback, data, depth + 1)) return false;
    }
    return true;
}

bool VelkSurfaceGridImp::enumSurfacePoints(VelkSurface::SurfacePointCallback callback, void* data)
{
    // Adapts the surface callback to the grid point walk; without a callback every point is
    // accepted.
    auto report = [&](VelkSurfaceGridPoint& point) { return !callback || callback(point, data); };
    return walkGridPoints(*this, false, report);
}

bool VelkSurfaceGridImp::enumPointsPolygon(KoArray<KoGePoint3d>& polygon, VelkSurfaceGrid::GridPointCallback inside,
                                           void* insideData, VelkSurfaceGrid::GridPointCallback outside,
                                           void* outsideData)
{
    return enumPointsBySide(*this, polygon, inside, insideData, outside, outsideData);
}

bool VelkSurfaceGridImp::enumSurfacePointsPolygon(KoArray<KoGePoint3d>& polygon,
                                                  VelkSurface::SurfacePointCallback inside, void* insideData,
                                                  VelkSurface::SurfacePointCallback outside, void* outsideData)
{
    return enumPointsBySide(*this, polygon, inside, insideData, outside, outsideData);
}

// Triangles.

bool VelkSurfaceGridImp::walkCellCorners(bool visibleOnly, CellCornersCallback callback, void* data)
{
    // The filter accepts every cell, so visibleOnly alone selects.
    return walkFilteredCellCorners(
        visibleOnly, [](const double(&)[4], std::uint32_t) { return true; },
        [&](const VelkSurfaceGridCellCorners& corners) { return callback(corners, data); });
}

bool VelkSurfaceGridImp::walkCellTriangles(bool visibleOnly, CellTrianglesCallback callback, void* data)
{
    struct Context {
        CellTrianglesCallback callback;
        void* data;
    } context{callback, data};
    return walkCellCorners(
        visibleOnly,
        [](const VelkSurfaceGridCellCorners& cell, void* user) {
            auto& c = *static_cast<Context*>(user);
            // Built anew on the stack for each cell, so a callback that needs the triangles later
            // has to copy them.
            VelkSurfaceGridCellTriangles triangles;
            trianglesOfCorners(cell.corners, cell.flags, triangles);
            return c.callback(triangles, c.data);
        },
        &context);
}

bool VelkSurfaceGridImp::enumVisibleCellTriangles(VelkSurface::TriangleCallback callback, void* data)
{
    struct Context {
        VelkSurface::TriangleCallback callback;
        void* data;
        // One array serves all triangles of the walk and is overwritten by the next one.
        KoArray<KoGePoint3d> corners;
    } context{callback, data, KoArray<KoGePoint3d>()};
    return walkCellTriangles(
        true,
        [](const VelkSurfaceGridCellTriangles& triangles, void* user) {
            auto& c = *static_cast<Context*>(user);
            // False here ends the whole walk, so the caller's false does not always come from the
            // callback. With no callback the walk still checks that each visible cell has
            // triangles.
            if (triangles.count <= 0) return false; // a visible cell without triangles
            for (int t = 0; t < triangles.count; ++t) {
                // Set for each triangle, so the three writes are in range whatever length the
                // array had before.
                c.corners.setLength(3);
                c.corners[0] = triangles.a(t);
                c.corners[1] = triangles.b(t);
                c.corners[2] = triangles.c(t);
                if (c.callback && !c.callback(c.corners, c.data)) return false;
            }
            return true;
        },
        &context);
}
