#include "tin/VelkTinStartIndex.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "tin/VelkSurfaceTinImp.h"

namespace {

constexpr std::uint32_t kChild = 0x80000000u;
// About eight triangles per bucket: the walk from a bucket's start then crosses a few triangles,
// and the whole index stays small enough to live in the cache next to the records.
constexpr double kPointsPerBucket = 4.0;
// A bucket with more points than this gets a grid of its own (dense clusters).
constexpr std::uint32_t kSplitAbove = 16;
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

struct Box {
    double minX = std::numeric_limits<double>::infinity(), minY = minX;
    double maxX = -std::numeric_limits<double>::infinity(), maxY = maxX;
    std::uint32_t points = 0;
};

// Network points: live points whose owner names a triangle record.
template <class Visit>
void forEachNetworkPoint(VelkSurfaceTinImp& tin, const Visit& visit)
{
    const VelkSurfaceTinFile& records = tin.records();
    const std::uint32_t count = records.pointCount(), triangles = records.triangleCount();
    if (count == 0) return;
    const VelkSurfaceTinPoint* points = records.pointInUse(0);
    for (std::uint32_t p = 0; p < count; ++p) {
        const VelkSurfaceTinPoint& r = points[p];
        if ((r.m_flags & VelkSurfaceTinPoint::kRemovedMask) || r.m_owner >= triangles) continue;
        visit(r.m_x, r.m_y, r.m_owner);
    }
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

// Builds the grids depth first: a grid's cells are tallied in one pass over its points; crowded
// cells gather their points and recurse; empty cells then take the start of their nearest filled
// neighbour.
class VelkTinStartIndex::Builder {
    // The gathered points of one crowded cell; one type at every depth, so that the recursion
    // instantiates fillGrid once.
    struct CandidateSlice {
        const Candidate* begin;
        const Candidate* end;
        template <class Visit>
        void operator()(const Visit& visit) const
        {
            for (const Candidate* p = begin; p != end; ++p) visit(p->x, p->y, p->triangle);
        }
    };

public:
    explicit Builder(VelkTinStartIndex& index) : m_index(index) {}

    std::uint32_t addGrid(double minX, double minY, double width, double height, std::uint32_t columns,
                          std::uint32_t rows)
    {
        Grid g;
        g.minX = minX, g.minY = minY;
        g.width = width / columns, g.height = height / rows;
        g.columnsPerUnit = width > 0.0 ? columns / width : 0.0;
        g.rowsPerUnit = height > 0.0 ? rows / height : 0.0;
        g.columns = columns, g.rows = rows;
        g.first = static_cast<std::uint32_t>(m_index.m_cells.size());
        m_index.m_cells.resize(m_index.m_cells.size() + std::size_t{columns} * rows, kNoIndex);
        m_index.m_grids.push_back(g);
        return static_cast<std::uint32_t>(m_index.m_grids.size() - 1);
    }

    // forEach(visit) hands every point of the grid's area to visit(x, y, triangle).
    template <class ForEach>
    void fillGrid(std::uint32_t gridIndex, const ForEach& forEach, int depth)
    {
        const Grid g = m_index.m_grids[gridIndex];
        std::vector<CellTally> tally(std::size_t{g.columns} * g.rows);
        forEach([&](double x, double y, std::uint32_t tri) {
            const std::uint32_t column = cellAlong(x - g.minX, g.columnsPerUnit, g.columns);
            const std::uint32_t row = cellAlong(y - g.minY, g.rowsPerUnit, g.rows);
            CellTally& t = tally[std::size_t{row} * g.columns + column];
            ++t.count;
            const double dx = x - (g.minX + (column + 0.5) * g.width);
            const double dy = y - (g.minY + (row + 0.5) * g.height);
            const double distanceSq = dx * dx + dy * dy;
            if (distanceSq < t.nearestDistanceSq) t.nearestDistanceSq = distanceSq, t.nearest = tri;
        });
        if (depth < kMaxDepth) splitCrowdedCells(g, tally, forEach, depth);
        fillEmptyCells(g, tally);
    }

private:
    template <class ForEach>
    void splitCrowdedCells(const Grid& g, const std::vector<CellTally>& tally, const ForEach& forEach, int depth)
    {
        std::vector<std::uint32_t> crowded, slotOfCell(tally.size(), kNoIndex), start{0};
        for (std::uint32_t c = 0; c < tally.size(); ++c) {
            if (tally[c].count <= kSplitAbove) continue;
            slotOfCell[c] = static_cast<std::uint32_t>(crowded.size());
            crowded.push_back(c);
            start.push_back(start.back() + tally[c].count);
        }
        if (crowded.empty()) return;
        std::vector<Candidate> gathered(start.back());
        std::vector<std::uint32_t> cursor(start.begin(), start.end() - 1);
        forEach([&](double x, double y, std::uint32_t tri) {
            const std::uint32_t column = cellAlong(x - g.minX, g.columnsPerUnit, g.columns);
            const std::uint32_t row = cellAlong(y - g.minY, g.rowsPerUnit, g.rows);
            const std::uint32_t slot = slotOfCell[std::size_t{row} * g.columns + column];
            if (slot != kNoIndex) gathered[cursor[slot]++] = {x, y, tri};
        });
        for (std::size_t k = 0; k < crowded.size(); ++k) {
            const std::uint32_t c = crowded[k];
            const auto side = static_cast<std::uint32_t>(
                std::clamp(std::ceil(std::sqrt(tally[c].count / kPointsPerBucket)), 2.0, 4096.0));
            const std::uint32_t child = addGrid(g.minX + (c % g.columns) * g.width,
                                                g.minY + (c / g.columns) * g.height, g.width, g.height, side, side);
            fillGrid(child, CandidateSlice{gathered.data() + start[k], gathered.data() + start[k + 1]}, depth + 1);
            m_index.m_cells[g.first + c] = kChild | child;
        }
    }

    // Breadth first from the filled cells, so that an empty cell takes a start from nearby.
    void fillEmptyCells(const Grid& g, const std::vector<CellTally>& tally)
    {
        std::vector<std::uint32_t> start(tally.size()), queue;
        queue.reserve(tally.size());
        for (std::uint32_t c = 0; c < tally.size(); ++c) {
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
        for (std::uint32_t c = 0; c < tally.size(); ++c) {
            std::uint32_t& cell = m_index.m_cells[g.first + c];
            if (cell == kNoIndex) cell = start[c];
        }
    }

    VelkTinStartIndex& m_index;
};

std::unique_ptr<VelkTinStartIndex> VelkTinStartIndex::build(VelkSurfaceTinImp& tin)
{
    auto index = std::make_unique<VelkTinStartIndex>();
    index->m_snapshot = Snapshot::of(tin);
    const std::uint32_t triangles = tin.getNumberOfTriangles();
    // Triangle numbers share the cell word with the child mark.
    if (triangles < kSmallestNetwork || tin.records().triangleCount() >= kChild) return index;

    Box box;
    forEachNetworkPoint(tin, [&box](double x, double y, std::uint32_t) {
        box.minX = std::min(box.minX, x), box.maxX = std::max(box.maxX, x);
        box.minY = std::min(box.minY, y), box.maxY = std::max(box.maxY, y);
        ++box.points;
    });
    const double width = box.maxX - box.minX, height = box.maxY - box.minY;
    if (box.points == 0 || !std::isfinite(width) || !std::isfinite(height)) return index;

    // Cells about square, about kPointsPerBucket points each on uniform data.
    const double cells = std::max(1.0, box.points / kPointsPerBucket);
    const double aspect = width > 0.0 && height > 0.0 ? width / height : 1.0;
    const double columns = std::clamp(std::round(std::sqrt(cells * aspect)), 1.0, width > 0.0 ? 32768.0 : 1.0);
    const double rows = std::clamp(std::ceil(cells / columns), 1.0, height > 0.0 ? 32768.0 : 1.0);
    Builder builder(*index);
    const std::uint32_t top = builder.addGrid(box.minX, box.minY, width, height, static_cast<std::uint32_t>(columns),
                                              static_cast<std::uint32_t>(rows));
    builder.fillGrid(
        top, [&tin](const auto& visit) { forEachNetworkPoint(tin, visit); }, 0);
    if (index->m_cells.front() == kNoIndex) {
        index->m_cells.clear();
        index->m_grids.clear();
    }
    index->m_cells.shrink_to_fit();
    index->m_grids.shrink_to_fit();
    return index;
}

VelkTinStartIndex::Bucket VelkTinStartIndex::bucketAt(double x, double y) const
{
    Bucket bucket;
    if (m_cells.empty()) return bucket;
    const Grid* g = &m_grids.front();
    for (;;) {
        const std::uint32_t column = cellAlong(x - g->minX, g->columnsPerUnit, g->columns);
        const std::uint32_t row = cellAlong(y - g->minY, g->rowsPerUnit, g->rows);
        const std::uint32_t cell = m_cells[g->first + std::size_t{row} * g->columns + column];
        if (!(cell & kChild)) {
            bucket.triangle = cell;
            bucket.minX = g->minX + column * g->width, bucket.minY = g->minY + row * g->height;
            bucket.width = g->width, bucket.height = g->height;
            return bucket;
        }
        g = &m_grids[cell & ~kChild];
    }
}

bool VelkTinStartIndex::isStale(VelkSurfaceTinImp& tin) const
{
    const Snapshot now = Snapshot::of(tin);
    const Snapshot& was = m_snapshot;
    const double slackX = kRangeSlack * (was.rangeMaxX - was.rangeMinX);
    const double slackY = kRangeSlack * (was.rangeMaxY - was.rangeMinY);
    const bool rangeMoved = now.rangeLowerLeft != was.rangeLowerLeft ||
                            !(std::fabs(now.rangeMinX - was.rangeMinX) <= slackX) ||
                            !(std::fabs(now.rangeMaxX - was.rangeMaxX) <= slackX) ||
                            !(std::fabs(now.rangeMinY - was.rangeMinY) <= slackY) ||
                            !(std::fabs(now.rangeMaxY - was.rangeMaxY) <= slackY);
    if (rangeMoved) return true;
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
    const VelkTinStartIndex* index = freshIndex(tin);
    if (!index) return kNoIndex;
    const VelkTinStartIndex::Bucket bucket = index->bucketAt(x, y);
    if (bucket.triangle == kNoIndex) return kNoIndex;
    if (lastFound != kNoIndex) {
        const VelkSurfaceTinPoint* v = tin.records().pointInUse(tin.triangleRecord(lastFound)->m_points[0]);
        if (v && bucket.isNear(v->m_x, v->m_y)) return kNoIndex;
    }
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
