// Borders of the visible cells: every visible/hidden cell side is walked once, keeping the visible
// cells on the left, so outer borders run counter-clockwise and the borders of holes clockwise. A
// border that touches itself at a node is cut there into separate closed loops. The loops are then
// nested by containment; odd depths are outer borders, even depths inner ones. Borders follow the
// cells of the lattice; a subdivided cell counts by the flags of its corner 0.
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "VelkPolygonInclusionTree.h"
#include "VelkSurfaceRes.h"
#include "grid/VelkSurfaceGridImp.h"
#include "grid/VelkSurfaceGridMarks.h"
#include "platform/math/VelkGeUtils.h"
#include "platform/utility/VelkProgress.h"
#include "platform/utility/VelkResString.h"

namespace {

using Record = VelkSurfaceGridPointRecord;
using Loop = KoArray<KoGePoint3d>;

constexpr unsigned kTracingText = 1025;
constexpr std::int32_t kProgressFromCells = 1000;
constexpr std::uint32_t kProgressModulus = 50;

// Node offsets of corners 0 to 3 from the cell's corner 0.
constexpr int kCornerDi[4] = {0, 1, 1, 0};
constexpr int kCornerDj[4] = {0, 0, 1, 1};

std::uint64_t nodeKey(std::int64_t i, std::int64_t j)
{
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(i)) << 32) | static_cast<std::uint32_t>(j);
}

class BorderTracer {
public:
    BorderTracer(VelkSurfaceGridImp& grid, bool progress) : m_grid(grid), m_progress(progress), m_checked(grid.store())
    {
    }

    // Traces the borders that start on the left or right side of each visible cell.
    void traceAll()
    {
        constexpr std::uint32_t kCornerOfActualCell = Record::kHasElevation | Record::kActualCell;
        m_grid.store().forEachNode([&](std::int32_t i, std::int32_t j, Record& record) {
            if ((record.flags & kCornerOfActualCell) != kCornerOfActualCell) return true;
            if (m_progress) VelkProgress::tickTask();
            if (!(record.flags & Record::kVisibleCell)) return true;
            for (const int edge : {0, 2})
                if (!isSideChecked(i, j, edge) && isBorderSide(i, j, edge)) trace(i, j, edge);
            return true;
        });
    }

    std::vector<Loop>& loops() { return m_loops; }

private:
    bool isVisibleCell(std::int64_t i, std::int64_t j) const
    {
        if (!VelkSurfaceGridImp::isNodeIndex(i) || !VelkSurfaceGridImp::isNodeIndex(j)) return false;
        const Record* record = m_grid.getPointRecord(static_cast<std::int32_t>(i), static_cast<std::int32_t>(j), false);
        constexpr std::uint32_t kVisible = Record::kActualCell | Record::kVisibleCell;
        return record && (record->flags & kVisible) == kVisible;
    }
    bool isBorderSide(std::int32_t i, std::int32_t j, int edge) const
    {
        static constexpr int kAcrossDi[4] = {-1, 0, 1, 0};
        static constexpr int kAcrossDj[4] = {0, -1, 0, 1};
        return !isVisibleCell(std::int64_t{i} + kAcrossDi[edge], std::int64_t{j} + kAcrossDj[edge]);
    }
    // The sides walked are marked beside the records, so that a read-only grid can be traced.
    bool isSideChecked(std::int32_t i, std::int32_t j, int edge) const
    {
        return m_checked.test(i, j, static_cast<std::uint8_t>(1u << edge));
    }
    void markSideChecked(std::int32_t i, std::int32_t j, int edge)
    {
        m_checked.set(i, j, static_cast<std::uint8_t>(1u << edge));
    }
    // The corner at which edge e of cell (i, j) ends: corner e.
    KoGePoint3d endCorner(std::int32_t i, std::int32_t j, int edge, std::uint64_t& key) const
    {
        const std::int32_t ci = i + kCornerDi[edge];
        const std::int32_t cj = j + kCornerDj[edge];
        key = nodeKey(ci, cj);
        KoGePoint3d p;
        m_grid.nodePosition(ci, cj, p.x, p.y);
        const Record* record = m_grid.getPointRecord(ci, cj, false);
        p.z = record ? record->z : 0.0;
        return p;
    }

    // One step along the border, visible cells on the left: into the diagonal cell when it is
    // visible, else straight on into the next cell, else around the corner within the cell.
    void step(std::int32_t& i, std::int32_t& j, int& edge) const
    {
        struct Turn {
            int diagonalDi, diagonalDj, diagonalEdge, straightDi, straightDj;
        };
        static constexpr Turn kTurns[4] = {
            {-1, -1, 3, 0, -1}, // left side, walking down
            {1, -1, 0, 1, 0},   // bottom, walking right
            {1, 1, 1, 0, 1},    // right side, walking up
            {-1, 1, 2, -1, 0},  // top, walking left
        };
        const Turn& t = kTurns[edge];
        if (isVisibleCell(std::int64_t{i} + t.diagonalDi, std::int64_t{j} + t.diagonalDj)) {
            i += t.diagonalDi, j += t.diagonalDj, edge = t.diagonalEdge;
        } else if (isVisibleCell(std::int64_t{i} + t.straightDi, std::int64_t{j} + t.straightDj)) {
            i += t.straightDi, j += t.straightDj;
        } else {
            edge = (edge + 1) % 4;
        }
    }

    void trace(std::int32_t i, std::int32_t j, int edge)
    {
        markSideChecked(i, j, edge);
        // Where each node of the open polygon P stands in it; the start node counts too, so that a
        // border through its own start is cut there like at any other node.
        std::unordered_map<std::uint64_t, std::int32_t> indexInP;
        Loop p;
        std::uint64_t key;
        const KoGePoint3d start = endCorner(i, j, edge, key);
        p.append(start);
        indexInP[key] = 0;
        for (;;) {
            step(i, j, edge);
            if (isSideChecked(i, j, edge)) break;
            const KoGePoint3d vertex = endCorner(i, j, edge, key);
            if (const auto found = indexInP.find(key); found != indexInP.end()) {
                cutLoop(p, found->second, vertex, indexInP);
            } else {
                indexInP[key] = p.length();
                p.append(vertex);
            }
            markSideChecked(i, j, edge);
        }
        p.append(start);
        m_loops.push_back(std::move(p));
    }

    // The border came back to the node at P[at]: P[at..] and that node close a loop of their own.
    // Their nodes leave the index, since a node of a loop cut earlier may come again later.
    void cutLoop(Loop& p, std::int32_t at, const KoGePoint3d& vertex,
                 std::unordered_map<std::uint64_t, std::int32_t>& indexInP)
    {
        Loop loop;
        for (std::int32_t k = at; k < p.length(); ++k) loop.append(p[k]);
        loop.append(vertex);
        for (auto it = indexInP.begin(); it != indexInP.end();)
            it = it->second > at ? indexInP.erase(it) : std::next(it);
        p.setLength(at + 1);
        m_loops.push_back(std::move(loop));
    }

    VelkSurfaceGridImp& m_grid;
    bool m_progress;
    VelkSurfaceGridMarks m_checked;
    std::vector<Loop> m_loops;
};

// Containment of traced loops. A loop's first vertex may be a node it shares with another loop
// (a pinch), which a vertex test counts as outside; each loop is therefore represented by a point
// strictly inside it: the middle of the cell beside its first side, on its inner side.
class LoopNesting {
public:
    LoopNesting(std::vector<Loop>& loops, double cellSize)
    {
        for (const Loop& loop : loops) m_inner[&loop] = innerPoint(loop, cellSize);
    }
    // 0: a contains b, 1: a lies inside b, 2: apart (the tree's relationship values).
    int operator()(const Loop& a, const Loop& b) const
    {
        if (VelkGeUtils::pointInPolygon(m_inner.at(&a), b, false)) return 1;
        if (VelkGeUtils::pointInPolygon(m_inner.at(&b), a, false)) return 0;
        return 2;
    }

private:
    static KoGePoint3d innerPoint(const Loop& loop, double cellSize)
    {
        const KoGePoint3d& a = loop[0];
        const KoGePoint3d& b = loop[1];
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double length = std::sqrt(dx * dx + dy * dy);
        // The inside lies left of a counter-clockwise loop and right of a clockwise one.
        const double side = VelkGeUtils::polygonArea(loop, true) > 0.0 ? 1.0 : -1.0;
        const double offset = side * 0.25 * cellSize / length;
        return {0.5 * (a.x + b.x) - dy * offset, 0.5 * (a.y + b.y) + dx * offset, 0.0};
    }

    std::unordered_map<const Loop*, KoGePoint3d> m_inner;
};

struct BorderReport {
    VelkSurfaceGridImp* grid;
    VelkSurface::BorderCallback callback;
    void* data;
    int mask;
    bool useCache;
    bool result = true;

    // Reports one loop when its kind is asked for; a reported loop moves into its kind's cache.
    bool report(Loop& loop, bool outer)
    {
        if (!(mask & (outer ? VelkSurface::kOuterBorder : VelkSurface::kInnerBorder))) return true;
        result = callback(loop, data);
        if (result && useCache) outer ? grid->cacheOuterBorder(loop) : grid->cacheInnerBorder(loop);
        return result;
    }
};

} // namespace

bool VelkSurfaceGridImp::enumBorders(VelkSurface::BorderCallback callback, void* data,
                                     VelkSurface::VelkSurfaceBorderType type, bool showProgress, bool useCache)
{
    if (!callback) return true;
    int mask = type & (VelkSurface::kOuterBorder | VelkSurface::kInnerBorder);
    bool result = true;
    // A valid cache serves its kind; a served kind is neither traced nor cleared.
    if (useCache && (mask & VelkSurface::kOuterBorder) && isOuterBorderCacheValid()) {
        result = enumCachedOuterBorders(callback, data);
        if (result) mask &= ~VelkSurface::kOuterBorder;
    }
    if (useCache && (mask & VelkSurface::kInnerBorder) && isInnerBorderCacheValid()) {
        result = enumCachedInnerBorders(callback, data);
        if (result) mask &= ~VelkSurface::kInnerBorder;
    }
    if (mask == 0) return result;

    const bool progress = showProgress && m_numCells >= kProgressFromCells;
    if (progress) {
        const VelkSurfaceRes texts;
        VelkResString text;
        text.loadString(kTracingText);
        VelkProgress::setProgressTaskStart(text, static_cast<std::uint32_t>(m_numCells), kProgressModulus);
    }
    const VelkProgressEndGuard endTask(progress);
    if (mask & VelkSurface::kOuterBorder) clearOuterBorderCache();
    if (mask & VelkSurface::kInnerBorder) clearInnerBorderCache();

    BorderTracer tracer(*this, progress);
    tracer.traceAll();

    std::vector<Loop>& loops = tracer.loops();
    BorderReport reports{this, callback, data, mask, useCache};
    if (!loops.empty()) {
        const LoopNesting nesting(loops, std::min(m_geometry.xSpacing, m_geometry.ySpacing));
        VelkPolygonInclusionTree tree(std::cref(nesting), false);
        std::vector<Loop*> refused;
        for (Loop& loop : loops)
            if (!tree.insert(&loop)) refused.push_back(&loop);
        tree.initNodeLevel();
        tree.breathFirstSearch(
            [](VelkPolygonInclusionTree::Node* node, void* user) {
                return node->polygon && static_cast<BorderReport*>(user)->report(*node->polygon, node->level % 2 == 1);
            },
            &reports);
        // A loop the tree would not take still counts: its turning sense tells its kind.
        for (Loop* loop : refused)
            if (reports.result) reports.report(*loop, VelkGeUtils::polygonArea(*loop, true) > 0.0);
    }
    if (useCache && reports.result) {
        if (mask & VelkSurface::kOuterBorder) setOuterBorderCacheValid(true);
        if (mask & VelkSurface::kInnerBorder) setInnerBorderCacheValid(true);
    }
    return reports.result;
}
