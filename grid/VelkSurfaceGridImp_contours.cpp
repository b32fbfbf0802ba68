// Contours of a grid: the triangles of its cells, seen through triangle locations, traced by the
// rules of the TIN's tracer (the segments of every level across a triangle, one owner for a
// segment along a shared edge, the outlines of flat regions lying at a level). The collecting
// operations read the grid and write only the record they are given and marks of their own, so
// tasks may trace one grid at once and both passes of a generation trace alike.
#include <algorithm>
#include <cmath>
#include <limits>

#include "VelkSurfaceTolerances.h"
#include "analysis/VelkContourLevelLoop.h"
#include "analysis/VelkSurfaceImpEnumContoursData.h"
#include "grid/VelkSurfaceGridCellCornersWalk.h"
#include "grid/VelkSurfaceGridImp.h"
#include "grid/VelkSurfaceGridMarks.h"
#include "grid/VelkSurfaceGridTriangleLoc.h"
#include "platform/math/VelkGeUtils.h"
#include "platform/utility/VelkProgress.h"

namespace {

using Loc = VelkSurfaceGridTriangleLoc;
using Record = VelkSurfaceGridPointRecord;

// A turn round a vertex crosses at most this many flat triangles: eight meet at a node.
constexpr int kTurnBound = 8;
// Triangle ids 0 to 7 of a cell; a cell's marks are the bits of its corner 0 node.
constexpr std::uint32_t kIdsPerCell = 8;
std::uint8_t triangleBit(std::uint32_t triangle)
{
    return static_cast<std::uint8_t>(1u << triangle);
}

// The triangles of each method in their order, and the cell point they all share.
struct MethodTriangleIds {
    int count;
    std::uint32_t ids[4];
    int sharedPoint; // 0 to 3 a corner, 4 the midpoint
};
constexpr MethodTriangleIds kMethodIds[3] = {{2, {2, 3}, 0}, {2, {0, 1}, 3}, {4, {7, 5, 6, 4}, 4}};

bool hasMethod(std::uint32_t flags)
{
    return (flags & Record::kMethodMask) != 0;
}

bool progressListened()
{
    return VelkProgress::data().enabled.load();
}

bool withinGuard(double low, double high)
{
    return high <= kContourElevationGuard && low >= -kContourElevationGuard;
}

// Hands each triangle of the cell's method to f as one location, placed at the point all of them
// share; a cell whose record carries no method has no triangles. False as soon as f is.
template <class F>
bool forEachTriangleLoc(VelkSurfaceGridImp& grid, const VelkSurfaceGridCellCorners& cell, F&& f)
{
    if (!hasMethod(cell.flags)) return true;
    const MethodTriangleIds& method = kMethodIds[Loc::methodOfFlags(cell.flags)];
    KoGePoint3d at;
    if (method.sharedPoint < 4)
        at = cell.corners[method.sharedPoint];
    else
        VelkSurfaceGridImp::midpointOfCorners(cell.corners, cell.flags, at);
    Loc loc(at.x, at.y, at.z, &grid, cell, method.ids[0]);
    for (int k = 0; k < method.count; ++k) {
        loc.setTriangle(method.ids[k]);
        if (!f(loc)) return false;
    }
    return true;
}

// Traces the segments of every level through each triangle of one collection.
class GridContourTracer {
public:
    GridContourTracer(VelkSurfaceGridImp& grid, VelkSurfaceImpEnumContoursData& data)
        : m_grid(grid), m_data(data), m_visited(grid.store()), m_scope(data, nullptr),
          m_horizontal(VelkSurfaceTolerances::m_triangleFaceIsHorizontal), m_finder(data),
          m_outlineBound(grid.getTriangleIdCount()),
          m_cellsMayBeSkipped(!data.levels.empty() && !(data.options & VelkSurface::kContourSlopeFilter)),
          m_ticks(data.progress && progressListened())
    {
    }

    // False for a cell whose triangles need not be traced: its corners span no level (the passing
    // triangles still count for progress).
    inline bool needsTracing(const double (&z)[4], std::uint32_t flags);
    // False only when the record has no levels: the collection then stops.
    bool traceCell(const VelkSurfaceGridCellCorners& cell);
    bool traceTriangle(const Loc& loc);

private:
    struct Sorted {
        KoGePoint3d low, mid, high;
        bool ccw;
        std::uint32_t lowMidEdge, midHighEdge;
    };
    // False when no level lies within [low, high]; the gap between the levels around it is kept.
    // These two stay out of line, so that the common test inlines into the cell walk.
    [[gnu::noinline]] bool spansLevel(double low, double high);
    [[gnu::noinline]] void tickSkippedCell(std::uint32_t flags);
    void traceLevels(const Loc& loc, const Sorted& s, double highLimit, double level, unsigned index);
    void applySharedEdgeRule(const Loc& loc, const Sorted& s, std::uint32_t edge, const KoGePoint3d& p,
                             const KoGePoint3d& q, int direction, const KoGePoint3d& a, const KoGePoint3d& b,
                             unsigned level);
    void traceFlatContourRegion(const Loc& flat, int direction, unsigned level);
    bool walkFlatBoundary(const Loc& flat, const Loc& start, bool& below, bool& above);
    void addBoundarySegments(const Loc& flat, const Loc& start, bool oneSided, unsigned level);
    void addEdgeSegment(const Loc& loc, unsigned level);

    VelkSurfaceGridImp& m_grid;
    VelkSurfaceImpEnumContoursData& m_data;
    VelkSurfaceGridMarks m_visited;
    // The visited marks live beside the grid's records, per stored block, so the record's bit array
    // stays unset: eight ids per cell of a sparse index rectangle would take gigabytes of bits.
    const VelkContourCollectionScope m_scope;
    const double m_horizontal;
    const VelkContourLevelFinder m_finder;
    // Bounds every boundary walk: a flat region's boundary passes each triangle id a few times.
    const std::uint64_t m_outlineBound;
    // A cell whose corners span no level holds no segment; only a record without levels (which
    // must stop the walk at its first traced triangle) or the slope filter (which decides per
    // triangle) needs every triangle traced.
    const bool m_cellsMayBeSkipped;
    // Two consecutive levels (or a level and minus infinity) strictly between which the last cell
    // passed over lay: no level lies between them.
    double m_gapLow = 0.0;
    double m_gapHigh = 0.0;
    // Ticks without a listener do nothing: a pass over millions of triangles then makes none.
    const bool m_ticks;
};

bool GridContourTracer::needsTracing(const double (&z)[4], std::uint32_t flags)
{
    if (!m_cellsMayBeSkipped || !hasMethod(flags)) return true;
    const double low = std::min(std::min(z[0], z[1]), std::min(z[2], z[3]));
    const double high = std::max(std::max(z[0], z[1]), std::max(z[2], z[3]));
    // Every triangle of the cell lies within its corners' span, the midpoint being their mean. Cells
    // walked one after another lie mostly between the same two levels, which are kept.
    if (!withinGuard(low, high)) return true;
    if (!(low > m_gapLow && high < m_gapHigh) && spansLevel(low, high)) return true;
    if (m_ticks) tickSkippedCell(flags);
    return false;
}

bool GridContourTracer::spansLevel(double low, double high)
{
    double highLimit = 0.0, level = 0.0;
    unsigned index = 0;
    m_finder.find(low, high, &highLimit, &level, &index);
    if (level <= highLimit) return true;
    m_gapLow = index > 0 ? m_data.levels[index - 1].elevation : -std::numeric_limits<double>::infinity();
    m_gapHigh = level;
    return false;
}

void GridContourTracer::tickSkippedCell(std::uint32_t flags)
{
    for (int k = kMethodIds[Loc::methodOfFlags(flags)].count; k > 0; --k) VelkProgress::tickTask();
}

bool GridContourTracer::traceCell(const VelkSurfaceGridCellCorners& cell)
{
    return forEachTriangleLoc(m_grid, cell, [this](const Loc& loc) { return traceTriangle(loc); });
}

bool GridContourTracer::traceTriangle(const Loc& loc)
{
    if (!loc.isTriangleVisible()) return true;
    if (m_data.options & VelkSurface::kContourSlopeFilter) {
        KoGePoint3d a, b, c;
        loc.getTrianglePoints(&a, &b, &c);
        if (VelkGeUtils::getSlope(a, b, c, VelkSurfaceTolerances::m_triangleFaceIsVertical) * 100.0 >=
            m_data.maximumSlope)
            return true;
    }
    Sorted s;
    loc.getLowMidHighPoints(s.low, s.mid, s.high, s.ccw, s.lowMidEdge, s.midHighEdge);
    if (!withinGuard(s.low.z, s.high.z)) return true;
    // A flat triangle has no segments of its own: its neighbours outline flat regions.
    if (std::fabs(s.high.z - s.low.z) > m_horizontal) {
        double highLimit = 0.0, level = 0.0;
        unsigned index = 0;
        if (!m_finder.find(s.low.z, s.high.z, &highLimit, &level, &index)) return false;
        traceLevels(loc, s, highLimit, level, index);
    }
    if (m_ticks) VelkProgress::tickTask();
    return true;
}

void GridContourTracer::traceLevels(const Loc& loc, const Sorted& s, double highLimit, double level, unsigned index)
{
    traceContourLevels(m_data, s.low, s.mid, s.high, m_horizontal, highLimit, level, index,
                       [&](int edge, const KoGePoint3d& p, const KoGePoint3d& q, const KoGePoint3d& a,
                           const KoGePoint3d& b, unsigned at) {
                           applySharedEdgeRule(loc, s, edge == 0 ? s.lowMidEdge : s.midHighEdge, p, q, edge, a, b, at);
                       });
}

// The level runs along the triangle's edge (p, q). Of the two triangles on it only one adds it:
// the one in which the edge, taken in its own counter-clockwise order, starts at the
// lexicographically lower end. A hidden or missing neighbour leaves the edge to this triangle; a
// neighbour flat at the level hands it to the flat-region tracer.
void GridContourTracer::applySharedEdgeRule(const Loc& loc, const Sorted& s, std::uint32_t edge, const KoGePoint3d& p,
                                            const KoGePoint3d& q, int direction, const KoGePoint3d& a,
                                            const KoGePoint3d& b, unsigned level)
{
    const Loc middle = loc.getTriangleEdgeMidpointLoc(edge);
    const Loc far = middle.getOppositeVertexLocInNeighbor();
    if (!far.isValid()) {
        addContourSegment(m_data, level, a, b);
        return;
    }
    if (std::fabs(s.mid.z - far.getZ()) <= m_horizontal) {
        traceFlatContourRegion(middle.neighborLoc(false), direction, level);
        return;
    }
    if (s.ccw ? lexicographicallyNotAbove(p, q) : lexicographicallyNotAbove(q, p))
        addContourSegment(m_data, level, a, b);
}

// Outlines the flat region entered through the edge of flat, from a triangle below it (direction
// 1) or above it (direction 0). A region whose visible surroundings all lie on one side is
// outlined whole; otherwise only where the ground falls away or the surface is hidden.
void GridContourTracer::traceFlatContourRegion(const Loc& flat, int direction, unsigned level)
{
    if (!flat.isValid() || m_visited.test(flat.cellI(), flat.cellJ(), triangleBit(flat.triangle()))) return;
    m_visited.set(flat.cellI(), flat.cellJ(), triangleBit(flat.triangle()));
    m_data.flatTraced = true;
    const Loc start = flat.edgeStartLoc();
    bool below = direction == 1, above = direction == 0;
    if (!walkFlatBoundary(flat, start, below, above)) return;
    const bool oneSided = !(below && above);
    if (oneSided || direction == 1) addEdgeSegment(flat, level);
    addBoundarySegments(flat, start, oneSided, level);
}

// The first walk round the boundary (region on the left): marks its triangles and notes on which
// side of the region the visible neighbours lie; it does not stop at marked triangles. False when
// a turn or the walk passes its bound: the outline then ends without a segment, alike in every pass.
bool GridContourTracer::walkFlatBoundary(const Loc& flat, const Loc& start, bool& below, bool& above)
{
    Loc current = flat;
    for (std::uint64_t step = 0; step < m_outlineBound; ++step) {
        Loc next;
        bool visible = false, higher = false;
        if (!m_grid.stepAroundPointAcrossFlatEdges(current, next, visible, higher)) return false;
        m_visited.set(next.cellI(), next.cellJ(), triangleBit(next.triangle()));
        if (visible) (higher ? below : above) = true;
        current = next;
        if (current.edgeEndLoc().isSameLocation(start)) return true;
    }
    return false;
}

// The second walk over the same boundary: each edge is added where the ground falls away from the
// region, the neighbour is hidden, or all visible surroundings lie on one side.
void GridContourTracer::addBoundarySegments(const Loc& flat, const Loc& start, bool oneSided, unsigned level)
{
    Loc current = flat;
    for (std::uint64_t step = 0; step < m_outlineBound; ++step) {
        Loc next;
        bool visible = false, higher = false;
        if (!m_grid.stepAroundPointAcrossFlatEdges(current, next, visible, higher)) return;
        if (!visible || oneSided || higher) addEdgeSegment(next, level);
        current = next;
        if (current.edgeEndLoc().isSameLocation(start)) return;
    }
}

void GridContourTracer::addEdgeSegment(const Loc& loc, unsigned level)
{
    KoGePoint3d from, to;
    if (loc.getEdgePoints(&from, &to)) addContourSegment(m_data, level, from, to);
}

bool collectGridContours(VelkSurfaceGridImp& grid, VelkSurfaceImpEnumContoursData& data)
{
    GridContourTracer tracer(grid, data);
    return grid.walkFilteredCellCorners(
        true, [&](const double(&z)[4], std::uint32_t flags) { return tracer.needsTracing(z, flags); },
        [&](const VelkSurfaceGridCellCorners& cell) { return tracer.traceCell(cell); });
}

// The elevation range of the triangles of one cell, within the guard, with a progress tick each.
struct ElevationRange {
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
    bool progress = false;

    void add(double trianglesLow, double trianglesHigh, int triangles = 1)
    {
        if (!withinGuard(trianglesLow, trianglesHigh)) return;
        low = std::min(low, trianglesLow);
        high = std::max(high, trianglesHigh);
        if (progress)
            for (; triangles > 0; --triangles) VelkProgress::tickTask();
    }
};

// A cell within the guard adds its corners' span, which its triangles together cover; false then,
// since its triangles need not be seen one by one.
bool addCornersToRange(const double (&z)[4], std::uint32_t flags, ElevationRange& range)
{
    if (!hasMethod(flags)) return false;
    const double low = std::min({z[0], z[1], z[2], z[3]}), high = std::max({z[0], z[1], z[2], z[3]});
    if (!withinGuard(low, high)) return true;
    range.add(low, high, kMethodIds[Loc::methodOfFlags(flags)].count);
    return false;
}

// A cell reaching past the guard adds the triangles that lie within it.
bool addTrianglesToRange(VelkSurfaceGridImp& grid, const VelkSurfaceGridCellCorners& cell, ElevationRange& range)
{
    return forEachTriangleLoc(grid, cell, [&](const Loc& loc) {
        KoGePoint3d a, b, c;
        loc.getTrianglePoints(&a, &b, &c);
        range.add(std::min({a.z, b.z, c.z}), std::max({a.z, b.z, c.z}));
        return true;
    });
}

} // namespace

bool VelkSurfaceGridImp::enumCellTriangleLocs(CellTriangleLocCallback callback, void* data)
{
    struct Context {
        VelkSurfaceGridImp* grid;
        CellTriangleLocCallback callback;
        void* data;
    } context{this, callback, data};
    return walkCellCorners(
        false,
        [](const VelkSurfaceGridCellCorners& cell, void* user) {
            auto& c = *static_cast<Context*>(user);
            return forEachTriangleLoc(*c.grid, cell, [&](Loc& loc) { return c.callback(&loc, c.data); });
        },
        &context);
}

bool VelkSurfaceGridImp::stepAroundPointAcrossFlatEdges(const VelkSurfaceGridTriangleLoc& from,
                                                        VelkSurfaceGridTriangleLoc& out, bool& neighbourVisible,
                                                        bool& flatIsHigher)
{
    const double tol = VelkSurfaceTolerances::m_triangleFaceIsHorizontal;
    out = from.getNextEdgeMidpointLoc();
    Loc far;
    for (int turned = 0;; ++turned) {
        if (!out.isValid()) return false;
        far = out.getOppositeVertexLocInNeighbor();
        if (!far.isValid() || std::fabs(far.getZ() - from.getZ()) > tol) break;
        // Back at the first triangle: every triangle round the vertex counts as flat.
        if (turned == kTurnBound - 1) return false;
        out = out.neighborLoc(false).getNextEdgeMidpointLoc();
    }
    neighbourVisible = far.isValid() && far.isTriangleVisible();
    if (neighbourVisible) flatIsHigher = far.getZ() < from.getZ();
    return true;
}

std::uint64_t VelkSurfaceGridImp::getTriangleIdCount()
{
    return std::uint64_t(std::max(m_numCols, 0)) * std::uint64_t(std::max(m_numRows, 0)) * kIdsPerCell;
}

bool VelkSurfaceGridImp::getElevationRange(bool showProgress, double& zMin, double& zMax)
{
    ElevationRange range;
    range.progress = showProgress && progressListened();
    const bool result = walkFilteredCellCorners(
        true, [&](const double(&z)[4], std::uint32_t flags) { return addCornersToRange(z, flags, range); },
        [&](const VelkSurfaceGridCellCorners& cell) { return addTrianglesToRange(*this, cell, range); });
    zMin = range.low;
    zMax = range.high;
    return result;
}

bool VelkSurfaceGridImp::collectContourSegments(VelkSurfaceImpEnumContoursData* contours)
{
    auto* grid = contours ? dynamic_cast<VelkSurfaceGridImp*>(contours->surface) : nullptr;
    if (!grid) return false;
    contours->clamp = false;
    return collectGridContours(*grid, *contours);
}

bool VelkSurfaceGridImp::collectContourSegmentsInLevelSpan(VelkSurfaceImpEnumContoursData* contours)
{
    auto* grid = contours ? dynamic_cast<VelkSurfaceGridImp*>(contours->surface) : nullptr;
    if (!grid) return false;
    double first = 0.0, last = 0.0;
    if (!getContourLevelSpan(contours->levels, &first, &last)) return false;
    contours->clamp = true;
    contours->spanLow = first;
    contours->spanHigh = last;
    return collectGridContours(*grid, *contours);
}

std::uint64_t VelkSurfaceGridImp::getContourProgressTotal()
{
    std::uint64_t count = 0;
    m_store->forEachNode([&count](std::int32_t, std::int32_t, const Record& record) {
        if (record.flags & Record::kHasElevation) ++count;
        return true;
    });
    return count;
}
