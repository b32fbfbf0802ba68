#pragma once

#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class VelkSurfaceTinImp;

// Starts for location walks far from the last answer: an adaptive grid of buckets over the points
// of the network, each bucket naming the owner triangle of its point nearest the bucket's centre.
// A crowded bucket holds a finer grid of its own, so that every bucket keeps a few points whatever
// the density; an empty one names the triangle of its nearest filled neighbour. Entries are only
// starts: they may name triangles that have left the network since the index was built.
class VelkTinStartIndex {
public:
    // The TIN state the index was built from; a drift from it makes the index stale.
    struct Snapshot {
        std::uint32_t points = 0, triangles = 0, freed = 0, rangeLowerLeft = 0;
        double rangeMinX = 0.0, rangeMinY = 0.0, rangeMaxX = 0.0, rangeMaxY = 0.0;
        static Snapshot of(VelkSurfaceTinImp& tin);
    };
    // A bucket's triangle (kNoIndex for an index without buckets) and its plan extent.
    struct Bucket {
        std::uint32_t triangle = 0xFFFFFFFFu;
        double minX = 0.0, minY = 0.0, width = 0.0, height = 0.0;
        // (x, y) lies in this bucket or in one of the eight around it.
        bool isNear(double x, double y) const
        {
            return x >= minX - width && x <= minX + 2.0 * width && y >= minY - height && y <= minY + 2.0 * height;
        }
    };

    // Always an index: one without buckets for a network too small to need one.
    static std::unique_ptr<VelkTinStartIndex> build(VelkSurfaceTinImp& tin);

    Bucket bucketAt(double x, double y) const;
    // True when (vx, vy) surely lies in the bucket of (x, y) or in one around it, told without
    // the bucket lookup: (x, y) lies in the index's box and (vx, vy) nearer to it on each axis
    // than the narrowest bucket, less a margin for rounding. False tells nothing.
    bool surelyNear(double x, double y, double vx, double vy) const
    {
        return x >= m_box.minX && x <= m_box.maxX && y >= m_box.minY && y <= m_box.maxY &&
               std::fabs(vx - x) < m_nearX && std::fabs(vy - y) < m_nearY;
    }
    // Too many records added, freed or stale entries met since the build, or the range moved.
    bool isStale(VelkSurfaceTinImp& tin) const;
    // Counted by the walks that met an entry outside the network; safe from several threads.
    void noteStaleEntry() const { m_staleEntries.fetch_add(1, std::memory_order_relaxed); }
    std::size_t bucketCount() const;
    std::size_t memoryBytes() const;

private:
    // cells[first + row * columns + column]: a triangle, or kChild | the index of a finer grid.
    struct Grid {
        double minX, minY;                  // the lower-left corner
        double width, height;               // of one cell
        double columnsPerUnit, rowsPerUnit; // 1 / width, 1 / height (0 for a zero extent)
        std::uint32_t columns, rows, first;
    };
    // Where (x, y) ends, following crowded cells down: the grid, the cell's place in m_cells and
    // its column and row in the grid.
    struct CellAt {
        std::uint32_t grid, cell, column, row;
    };
    class Builder;
    CellAt cellAt(double x, double y) const;
    void setNearSpans(double minX, double minY, double maxX, double maxY);

    Snapshot m_snapshot;
    // The box the top grid covers and the spans surelyNear takes (0 for an index without buckets).
    struct {
        double minX = 0.0, minY = 0.0, maxX = -1.0, maxY = -1.0;
    } m_box;
    double m_nearX = 0.0, m_nearY = 0.0;
    std::vector<Grid> m_grids;
    std::vector<std::uint32_t> m_cells;
    mutable std::atomic<std::uint32_t> m_staleEntries{0};
};

// The TIN's start index as a cache: built once under a lock on first use by a query, published for
// readers that take no lock, rebuilt the same way when stale; never copied. Several threads may
// ask for starts at once; dropping and loading are edits, which no reader may overlap.
class VelkTinStartIndexCache {
public:
    VelkTinStartIndexCache() = default;
    VelkTinStartIndexCache(const VelkTinStartIndexCache&) = delete;
    VelkTinStartIndexCache& operator=(const VelkTinStartIndexCache&) = delete;

    // While points are loaded walks keep their usual start and nothing is built.
    class LoadingScope {
    public:
        explicit LoadingScope(VelkTinStartIndexCache& cache) : m_cache(cache) { m_cache.m_loading.fetch_add(1); }
        ~LoadingScope() { m_cache.m_loading.fetch_sub(1); }
        LoadingScope(const LoadingScope&) = delete;
        LoadingScope& operator=(const LoadingScope&) = delete;

    private:
        VelkTinStartIndexCache& m_cache;
    };

    // The triangle a walk to (x, y) should start from instead of lastFound (a network triangle or
    // kNoIndex): the index's, unless lastFound lies in the position's bucket or a neighbouring one.
    // kNoIndex keeps the usual start.
    std::uint32_t startNear(VelkSurfaceTinImp& tin, double x, double y, std::uint32_t lastFound);
    // True when startNear(tin, x, y, lastFound) surely gives kNoIndex without building anything,
    // told from the plan position (vx, vy) of lastFound's first vertex without a bucket lookup.
    bool keepsLastFound(double x, double y, double vx, double vy) const
    {
        if (!m_enabled.load(std::memory_order_relaxed) || m_loading.load(std::memory_order_relaxed) > 0) return true;
        const VelkTinStartIndex* index = m_published.load(std::memory_order_acquire);
        return index && index->surelyNear(x, y, vx, vy);
    }
    // The published index, built or rebuilt first when missing or stale; null while switched off.
    const VelkTinStartIndex* freshIndex(VelkSurfaceTinImp& tin);
    // The published index as it stands (null before the first query).
    const VelkTinStartIndex* current() const { return m_published.load(std::memory_order_acquire); }
    void drop();
    // Switched off, walks start as if there were no index (for comparisons).
    void setEnabled(bool on) { m_enabled.store(on, std::memory_order_relaxed); }

private:
    const VelkTinStartIndex* rebuild(VelkSurfaceTinImp& tin);

    std::atomic<const VelkTinStartIndex*> m_published{nullptr};
    std::atomic<bool> m_enabled{true};
    std::atomic<int> m_loading{0};
    std::mutex m_buildLock;
    std::unique_ptr<VelkTinStartIndex> m_current;
    // The index replaced by the last rebuild: readers that loaded it before may still walk from it.
    // One is enough, as a fresh index is not stale again before the next edit, and no reader
    // overlaps an edit.
    std::unique_ptr<VelkTinStartIndex> m_retired;
};
