#include "tin/VelkTinStartIndex.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "tin/VelkSurfaceTinImp.h"

namespace {

constexpr std::uint32_t kChild = 0x80000000u;
// A cell of a grid under construction; no triangle number, as they stay below it.
constexpr std::uint32_t kUnfilled = kChild - 1;
// About eight triangles per bucket: the walk from a bucket's start then crosses a few triangles,
// and the whole index stays small enough to live in the cache next to the records.
constexpr double kPointsPerBucket = 4.0;
// A bucket with more points than this gets a grid of its own (dense clusters); uniform data
// rarely comes near it, so it needs no second pass.
constexpr std::uint32_t kSplitAbove = 32;
constexpr int kMaxDepth = 12;
// Smaller networks get no buckets: a walk from anywhere crosses a few dozen triangles at most.
constexpr std::uint32_t kSmallestNetwork = 256;
// The range may move by this share of its extent before the buckets count as misplaced.
constexpr double kRangeSlack = 0.125;

std::uint32_t absoluteDifference(std::uint32_t a, std::uint32_t b)
{
    return a > b ? a - b : b - a;
}

// The cell of a coordinate: positions outside the grid go to its border cells (NaN to the first).
std::uint32_t cellAlong(double offset, double cellsPerUnit, std::uint32_t cells)
{
    const double t = offset * cellsPerUnit;
    if (!(t > 0.0)) return 0;
    if (t >= static_cast<double>(cells)) return cells - 1;
    return static_cast<std::uint32_t>(t);
}

// What one pass over a grid's points learns of each cell.
struct CellTally {
    std::uint32_t count = 0;
    std::uint32_t nearest = kNoIndex; // the owner triangle of the point nearest the cell's centre
    double nearestDistanceSq = std::numeric_limits<double>::infinity();
};

// A live point whose owner names a triangle record: its owner is a start near it.
bool isNetworkPoint(const VelkSurfaceTinPoint& r, std::uint32_t triangles)
{
    return !(r.m_flags & VelkSurfaceTinPoint::kRemovedMask) && r.m_owner < triangles;
}

// The range point may move by up to slack, and stay where it is when it is not finite.
bool rangeMoved(double now, double was, double slack)
{
    return now != was && !(std::fabs(now - was) <= slack);
}

struct Box {
    double minX = std::numeric_limits<double>::infinity(), minY = minX;
    double maxX = -std::numeric_limits<double>::infinity(), maxY = maxX;
    std::uint32_t points = 0; // in the network, or an estimate
};

// The range box holds every point; without range points the points give the box.
Box boxOfNetwork(VelkSurfaceTinImp& tin, const VelkTinStartIndex::Snapshot& s)
{
    Box box;
    if (s.rangeMinX < s.rangeMaxX && s.rangeMinY < s.rangeMaxY && std::isfinite(s.rangeMaxX - s.rangeMinX) &&
        std::isfinite(s.rangeMaxY - s.rangeMinY)) {
        box.minX = s.rangeMinX, box.minY = s.rangeMinY, box.maxX = s.rangeMaxX, box.maxY = s.rangeMaxY;
        box.points = s.points - std::min(s.points, tin.removedPointCount());
        return box;
    }
    const VelkSurfaceTinFile& records = tin.records();
    for (std::uint32_t p = 0; p < s.points; ++p) {
        const VelkSurfaceTinPoint& r = *records.pointInUse(p);
        if (!isNetworkPoint(r, s.triangles)) continue;
        box.minX = std::min(box.minX, r.m_x), box.maxX = std::max(box.maxX, r.m_x);
        box.minY = std::min(box.minY, r.m_y), box.maxY = std::max(box.maxY, r.m_y);
        ++box.points;
    }
    return box;
}

} // namespace

VelkTinStartIndex::Snapshot VelkTinStartIndex::Snapshot::of(VelkSurfaceTinImp& tin)
{
    Snapshot s;
    const VelkSurfaceTinFile& records = tin.records();
    s.points = records.pointCount();
    s.triangles = records.triangleCount();
    s.freed = tin.freedTriangleCount();
    std::uint32_t upperRight = kNoIndex;
    tin.getRangePoints(&s.rangeLowerLeft, nullptr, &upperRight, nullptr);
    const VelkSurfaceTinPoint* ll = records.pointInUse(s.rangeLowerLeft);
    const VelkSurfaceTinPoint* ur = records.pointInUse(upperRight);
    if (ll && ur) {
        s.rangeMinX = ll->m_x, s.rangeMinY = ll->m_y;
        s.rangeMaxX = ur->m_x, s.rangeMaxY = ur->m_y;
    }
    return s;
}

// Builds the grids level by level. Each pass over the network's points tallies the cells of the
// grids made last, which a point reaches from the cell it fell in on the pass before. A crowded
// cell then gets a finer grid of its own for the next pass; every other cell takes the owner
// triangle of its point nearest its centre, or, when empty, the start of its nearest filled cell.
class VelkTinStartIndex::Builder {
public:
    Builder(VelkTinStartIndex& index, VelkSurfaceTinImp& tin) : m_index(index), m_tin(tin) {}

    void build(const Box& box)
    {
        // Cells about square, about kPointsPerBucket points each on uniform data.
        const double width = box.maxX - box.minX, height = box.maxY - box.minY;
        const double cells = std::max(1.0, box.points / kPointsPerBucket);
        const double aspect = width > 0.0 && height > 0.0 ? width / height : 1.0;
        const double columns = std::clamp(std::round(std::sqrt(cells * aspect)), 1.0, width > 0.0 ? 32768.0 : 1.0);
        const double rows = std::clamp(std::ceil(cells / columns), 1.0, height > 0.0 ? 32768.0 : 1.0);
        addGrid(box.minX, box.minY, width, height, static_cast<std::uint32_t>(columns),
                static_cast<std::uint32_t>(rows));
        std::uint32_t levelBegin = 0;
        for (int level = 0; levelBegin < m_index.m_grids.size(); ++level) {
            const auto levelEnd = static_cast<std::uint32_t>(m_index.m_grids.size());
            const std::uint32_t firstCell = m_index.m_grids[levelBegin].first;
            std::vector<CellTally> tally(m_index.m_cells.size() - firstCell);
            tallyPoints(firstCell, tally, level == 0);
            for (std::uint32_t g = levelBegin; g < levelEnd; ++g)
                finishGrid(g, tally.data() + (m_index.m_grids[g].first - firstCell), level < kMaxDepth);
            levelBegin = levelEnd;
        }
    }

private:
    // A point seen, waiting for its cell's tally to arrive in the cache.
    struct PendingPoint {
        std::uint32_t slot, triangle;
        double distanceSq;
    };

    void addGrid(double minX, double minY, double width, double height, std::uint32_t columns, std::uint32_t rows)
    {
        Grid g;
        g.minX = minX, g.minY = minY;
        g.width = width / columns, g.height = height / rows;
        g.columnsPerUnit = width > 0.0 ? columns / width : 0.0;
        g.rowsPerUnit = height > 0.0 ? rows / height : 0.0;
        g.columns = columns, g.rows = rows;
        g.first = static_cast<std::uint32_t>(m_index.m_cells.size());
        m_index.m_cells.resize(m_index.m_cells.size() + std::size_t{columns} * rows, kUnfilled);
        m_index.m_grids.push_back(g);
    }

    // Tallies the points that fall in the grids made last: on the first pass the top grid, later
    // the finer grids of the cells the points reached before. Points come in no spatial order, so
    // each cell would wait for memory: it is fetched ahead and used a few points later.
    void tallyPoints(std::uint32_t firstCell, std::vector<CellTally>& tally, bool firstPass)
    {
        const VelkSurfaceTinFile& records = m_tin.records();
        const std::uint32_t count = records.pointCount(), triangles = records.triangleCount();
        const VelkSurfaceTinPoint* points = records.pointInUse(0);
        if (firstPass) m_reached.assign(count, kSettled);
        constexpr std::uint32_t kAhead = 16;
        PendingPoint pending[kAhead];
        std::uint64_t seen = 0;
        const auto settle = [&tally](const PendingPoint& p) {
            CellTally& t = tally[p.slot];
            ++t.count;
            if (p.distanceSq < t.nearestDistanceSq) t.nearestDistanceSq = p.distanceSq, t.nearest = p.triangle;
        };
        for (std::uint32_t p = 0; p < count; ++p) {
            const VelkSurfaceTinPoint& r = points[p];
            std::uint32_t grid = 0;
            if (firstPass) {
                if (!isNetworkPoint(r, triangles)) continue;
            } else {
                if (p + kAhead < count && m_reached[p + kAhead] != kSettled)
                    __builtin_prefetch(&m_index.m_cells[m_reached[p + kAhead]]);
                const std::uint32_t reached = m_reached[p];
                if (reached == kSettled) continue;
                const std::uint32_t entry = m_index.m_cells[reached];
                if (!(entry & kChild)) {
                    m_reached[p] = kSettled;
                    continue;
                }
                grid = entry & ~kChild;
            }
            const Grid& g = m_index.m_grids[grid];
            const std::uint32_t column = cellAlong(r.m_x - g.minX, g.columnsPerUnit, g.columns);
            const std::uint32_t row = cellAlong(r.m_y - g.minY, g.rowsPerUnit, g.rows);
            m_reached[p] = g.first + row * g.columns + column;
            const std::uint32_t slot = m_reached[p] - firstCell;
            __builtin_prefetch(&tally[slot], 1);
            const double dx = r.m_x - (g.minX + (column + 0.5) * g.width);
            const double dy = r.m_y - (g.minY + (row + 0.5) * g.height);
            PendingPoint& waiting = pending[seen++ % kAhead];
            if (seen > kAhead) settle(waiting);
            waiting = {slot, r.m_owner, dx * dx + dy * dy};
        }
        for (std::uint64_t k = seen > kAhead ? seen - kAhead : 0; k < seen; ++k) settle(pending[k % kAhead]);
    }

    void finishGrid(std::uint32_t gridIndex, const CellTally* tally, bool maySplit)
    {
        const Grid g = m_index.m_grids[gridIndex];
        const std::uint32_t cells = g.columns * g.rows;
        for (std::uint32_t c = 0; maySplit && c < cells; ++c) {
            if (tally[c].count <= kSplitAbove) continue;
            const auto side = static_cast<std::uint32_t>(
                std::clamp(std::ceil(std::sqrt(tally[c].count / kPointsPerBucket)), 2.0, 4096.0));
            m_index.m_cells[g.first + c] = kChild | static_cast<std::uint32_t>(m_index.m_grids.size());
            addGrid(g.minX + (c % g.columns) * g.width, g.minY + (c / g.columns) * g.height, g.width, g.height, side,
                    side);
        }
        fillCells(g, tally);
    }

    // Breadth first from the cells with points, so that an empty cell takes a start from nearby.
    void fillCells(const Grid& g, const CellTally* tally)
    {
        const std::uint32_t cells = g.columns * g.rows;
        std::vector<std::uint32_t> start(cells), queue;
        queue.reserve(cells);
        for (std::uint32_t c = 0; c < cells; ++c) {
            start[c] = tally[c].nearest;
            if (start[c] != kNoIndex) queue.push_back(c);
        }
        for (std::size_t head = 0; head < queue.size(); ++head) {
            const std::uint32_t c = queue[head], column = c % g.columns, row = c / g.columns;
            const auto reach = [&](std::uint32_t n) {
                if (start[n] == kNoIndex) start[n] = start[c], queue.push_back(n);
            };
            if (column > 0) reach(c - 1);
            if (column + 1 < g.columns) reach(c + 1);
            if (row > 0) reach(c - g.columns);
            if (row + 1 < g.rows) reach(c + g.columns);
        }
        for (std::uint32_t c = 0; c < cells; ++c) {
            std::uint32_t& cell = m_index.m_cells[g.first + c];
            if (cell == kUnfilled) cell = start[c];
        }
    }

    static constexpr std::uint32_t kSettled = kNoIndex;

    VelkTinStartIndex& m_index;
    VelkSurfaceTinImp& m_tin;
    // For each point record, the cell it reached on the last pass; kSettled once it rests in a
    // cell without a finer grid, or when it is no network point.
    std::vector<std::uint32_t> m_reached;
};

std::unique_ptr<VelkTinStartIndex> VelkTinStartIndex::build(VelkSurfaceTinImp& tin)
{
    auto index = std::make_unique<VelkTinStartIndex>();
    index->m_snapshot = Snapshot::of(tin);
    // Triangle numbers share the cell word with the child mark.
    if (tin.getNumberOfTriangles() < kSmallestNetwork || tin.records().triangleCount() >= kUnfilled) return index;
    const Box box = boxOfNetwork(tin, index->m_snapshot);
    if (box.points == 0 || !std::isfinite(box.maxX - box.minX) || !std::isfinite(box.maxY - box.minY)) return index;
    Builder(*index, tin).build(box);
    // Only a grid without points has cells without a start, and every finer grid has points: a
    // published index names a triangle in every bucket.
    if (index->m_cells.front() == kNoIndex) {
        index->m_cells.clear();
        index->m_grids.clear();
    }
    index->m_cells.shrink_to_fit();
    index->m_grids.shrink_to_fit();
    if (!index->m_cells.empty()) index->setNearSpans(box.minX, box.minY, box.maxX, box.maxY);
    return index;
}

// A position in the top grid's box lies in its bucket up to the rounding of the cell arithmetic
// down the grids, a few units in the last place of the coordinates at each level: the margin
// covers far more. A bucket spans [minX, minX + width], and isNear takes one width on each side,
// so a vertex nearer than the narrowest width, less the margin, is always near.
void VelkTinStartIndex::setNearSpans(double minX, double minY, double maxX, double maxY)
{
    double narrowest = std::numeric_limits<double>::infinity(), lowest = narrowest;
    for (const Grid& g : m_grids) narrowest = std::min(narrowest, g.width), lowest = std::min(lowest, g.height);
    const double magnitude = std::max({std::fabs(minX), std::fabs(maxX), std::fabs(minY), std::fabs(maxY)});
    const double margin = 4096.0 * std::numeric_limits<double>::epsilon() *
                          (magnitude + std::max(maxX - minX, maxY - minY));
    m_box = {minX, minY, maxX, maxY};
    m_nearX = std::max(0.0, narrowest - margin);
    m_nearY = std::max(0.0, lowest - margin);
}

VelkTinStartIndex::CellAt VelkTinStartIndex::cellAt(double x, double y) const
{
    CellAt at{0, 0, 0, 0};
    for (;;) {
        const Grid& g = m_grids[at.grid];
        at.column = cellAlong(x - g.minX, g.columnsPerUnit, g.columns);
        at.row = cellAlong(y - g.minY, g.rowsPerUnit, g.rows);
        at.cell = g.first + at.row * g.columns + at.column;
        const std::uint32_t entry = m_cells[at.cell];
        if (!(entry & kChild)) return at;
        at.grid = entry & ~kChild;
    }
}

VelkTinStartIndex::Bucket VelkTinStartIndex::bucketAt(double x, double y) const
{
    Bucket bucket;
    if (m_cells.empty()) return bucket;
    const CellAt at = cellAt(x, y);
    const Grid& g = m_grids[at.grid];
    bucket.triangle = m_cells[at.cell];
    bucket.minX = g.minX + at.column * g.width, bucket.minY = g.minY + at.row * g.height;
    bucket.width = g.width, bucket.height = g.height;
    return bucket;
}

bool VelkTinStartIndex::isStale(VelkSurfaceTinImp& tin) const
{
    const Snapshot now = Snapshot::of(tin);
    const Snapshot& was = m_snapshot;
    const double slackX = kRangeSlack * (was.rangeMaxX - was.rangeMinX);
    const double slackY = kRangeSlack * (was.rangeMaxY - was.rangeMinY);
    if (now.rangeLowerLeft != was.rangeLowerLeft || rangeMoved(now.rangeMinX, was.rangeMinX, slackX) ||
        rangeMoved(now.rangeMaxX, was.rangeMaxX, slackX) || rangeMoved(now.rangeMinY, was.rangeMinY, slackY) ||
        rangeMoved(now.rangeMaxY, was.rangeMaxY, slackY))
        return true;
    const std::uint64_t drift = std::uint64_t{absoluteDifference(now.points, was.points)} +
                                absoluteDifference(now.triangles, was.triangles) +
                                absoluteDifference(now.freed, was.freed);
    if (drift > was.triangles / 8 + kSmallestNetwork / 4) return true;
    // A fresh index has no drift, so it never counts as stale before the next edit.
    return drift > 0 && m_staleEntries.load(std::memory_order_relaxed) > bucketCount() / 16 + 4;
}

std::size_t VelkTinStartIndex::bucketCount() const
{
    return m_cells.size() - (m_grids.empty() ? 0 : m_grids.size() - 1);
}

std::size_t VelkTinStartIndex::memoryBytes() const
{
    return sizeof(*this) + m_cells.capacity() * sizeof(std::uint32_t) + m_grids.capacity() * sizeof(Grid);
}

std::uint32_t VelkTinStartIndexCache::startNear(VelkSurfaceTinImp& tin, double x, double y, std::uint32_t lastFound)
{
    if (!m_enabled.load(std::memory_order_relaxed) || m_loading.load(std::memory_order_relaxed) > 0) return kNoIndex;
    const VelkTinStartIndex* index = m_published.load(std::memory_order_acquire);
    if (!index) index = rebuild(tin);
    VelkTinStartIndex::Bucket bucket = index->bucketAt(x, y);
    // Near the last answer its walk is short; a stale index still knows where its buckets lie, so
    // queries in order never look further.
    if (lastFound != kNoIndex) {
        const VelkSurfaceTinPoint* v = tin.records().pointInUse(tin.triangleRecord(lastFound)->m_points[0]);
        if (v && bucket.isNear(v->m_x, v->m_y)) return kNoIndex;
    }
    if (index->isStale(tin)) {
        index = rebuild(tin);
        bucket = index->bucketAt(x, y);
    }
    if (bucket.triangle == kNoIndex) return kNoIndex;
    if (!tin.isInNetwork(bucket.triangle)) {
        index->noteStaleEntry();
        return kNoIndex;
    }
    return bucket.triangle;
}

const VelkTinStartIndex* VelkTinStartIndexCache::freshIndex(VelkSurfaceTinImp& tin)
{
    if (!m_enabled.load(std::memory_order_relaxed) || m_loading.load(std::memory_order_relaxed) > 0) return nullptr;
    const VelkTinStartIndex* index = m_published.load(std::memory_order_acquire);
    if (index && !index->isStale(tin)) return index;
    return rebuild(tin);
}

const VelkTinStartIndex* VelkTinStartIndexCache::rebuild(VelkSurfaceTinImp& tin)
{
    const std::lock_guard<std::mutex> lock(m_buildLock);
    // Another reader may have rebuilt it while this one waited.
    if (const VelkTinStartIndex* index = m_published.load(std::memory_order_acquire); index && !index->isStale(tin))
        return index;
    std::unique_ptr<VelkTinStartIndex> fresh = VelkTinStartIndex::build(tin);
    m_retired = std::move(m_current);
    m_current = std::move(fresh);
    m_published.store(m_current.get(), std::memory_order_release);
    return m_current.get();
}

void VelkTinStartIndexCache::drop()
{
    const std::lock_guard<std::mutex> lock(m_buildLock);
    m_published.store(nullptr, std::memory_order_release);
    m_current.reset();
    m_retired.reset();
}
