#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "VelkSurfaceGridPoint.h"
#include "foundation/VelkManagedRecordArray.h"

class VelkSurfaceGridImp;

// One block of the block table: where its records start, and the x/y extent of its points that
// have an elevation (empty while min > max).
struct VelkSurfaceGridFileBlockEntry {
    std::uint32_t firstRecord = 0xFFFFFFFFu; // no storage
    double xMin = std::numeric_limits<double>::max();
    double xMax = std::numeric_limits<double>::lowest();
    double yMin = std::numeric_limits<double>::max();
    double yMax = std::numeric_limits<double>::lowest();

    bool hasStorage() const { return firstRecord != 0xFFFFFFFFu; }
    bool hasExtent() const { return xMin <= xMax && yMin <= yMax; }
};

// The point records of one grid in square blocks of 64 x 64 nodes, allocated when a node in them is
// first needed. The block table is a rectangle of entries (column-major: entry bc * blockRows + br)
// that grows on all four sides; its origin (iOrigin, jOrigin) is always a multiple of 64. Inside a
// block, node (li, lj) is record firstRecord + li * 64 + lj, so one block is one contiguous run.
// Record addresses hold until the next block is allocated.
class VelkSurfaceGridFile {
public:
    static constexpr int kBlockShift = 6;
    static constexpr std::int32_t kBlockSide = 1 << kBlockShift;
    static constexpr std::int32_t kRecordsPerBlock = kBlockSide * kBlockSide;
    // A record creation that would need a larger table is refused: a far or sparse point would
    // otherwise cost an entry for every block between it and the rest.
    static constexpr std::int64_t kMaxBlockEntries = std::int64_t{1} << 20;

    // What finding a cell's records needs of a store, laid out for the elevation query: the store keeps
    // it and its owner holds a copy, so that a record is two dependent loads from the owner (the block's
    // first record, then the record). Unsigned, an index before the origin falls past the end too.
    struct CellView {
        std::uint64_t iOrigin = 0, jOrigin = 0;
        std::uint64_t pointColumns = 0, pointRows = 0;
        std::uint64_t blockRows = 0;
        VelkSurfaceGridPointRecord* const* blockRecords = nullptr; // per entry: its first record, or null

        // The record of corner 0 of cell (i, j) when the cell's four records lie in one stored block:
        // corner 1 is kBlockSide records on, corner 2 the one after it, corner 3 the one after corner 0. Null
        // otherwise, for any i and j.
        const VelkSurfaceGridPointRecord* cellCornersInOneBlock(std::int64_t i, std::int64_t j) const
        {
            const auto ui = static_cast<std::uint64_t>(i), uj = static_cast<std::uint64_t>(j);
            // The origin is a multiple of kBlockSide: a node's place in its block is that of its indices, and
            // l + 1 carries into the block side's bit only from the last column or row of a block. One test for both.
            if ((((ui + 1) ^ ui) | ((uj + 1) ^ uj)) & kBlockSide) return nullptr;
            return record(ui, uj);
        }
        // The record of node (i, j), the indices taken modulo 2^64; null outside the table or in a block
        // without storage.
        const VelkSurfaceGridPointRecord* record(std::uint64_t i, std::uint64_t j) const
        {
            constexpr std::uint64_t kLast = kBlockSide - 1;
            const std::uint64_t di = i - iOrigin;
            const std::uint64_t dj = j - jOrigin;
            if (di >= pointColumns || dj >= pointRows) return nullptr;
            const VelkSurfaceGridPointRecord* first =
                blockRecords[(di >> kBlockShift) * blockRows + (dj >> kBlockShift)];
            if (!first) return nullptr;
            return first + ((di & kLast) << kBlockShift | (dj & kLast));
        }
    };

    // The owner's origin and rotation place the nodes when extents are widened.
    explicit VelkSurfaceGridFile(const VelkSurfaceGridImp* owner);
    // A copy of every record, block and entry of other, placed by owner.
    VelkSurfaceGridFile(const VelkSurfaceGridFile& other, const VelkSurfaceGridImp* owner);
    VelkSurfaceGridFile(const VelkSurfaceGridFile&) = delete;
    VelkSurfaceGridFile& operator=(const VelkSurfaceGridFile&) = delete;
    virtual ~VelkSurfaceGridFile();

    // The record of node (i, j); null outside the table or in a block without storage.
    VelkSurfaceGridPointRecord* find(std::int32_t i, std::int32_t j) const
    {
        const std::int64_t di = std::int64_t{i} - m_iOrigin;
        const std::int64_t dj = std::int64_t{j} - m_jOrigin;
        if (di < 0 || dj < 0 || di >= m_pointColumns || dj >= m_pointRows) return nullptr;
        const VelkSurfaceGridFileBlockEntry& entry = m_entries[(di >> kBlockShift) * m_blockRows + (dj >> kBlockShift)];
        if (!entry.hasStorage()) return nullptr;
        return recordAt(entry.firstRecord +
                        static_cast<std::uint32_t>(((di & (kBlockSide - 1)) << kBlockShift) | (dj & (kBlockSide - 1))));
    }
    // The record of corner 0 of cell (i, j) when the cell's four records lie in one stored block
    // (see CellView); null otherwise, for any i and j.
    const VelkSurfaceGridPointRecord* cellCornersInOneBlock(std::int64_t i, std::int64_t j) const
    {
        return m_view.cellCornersInOneBlock(i, j);
    }
    // Where node (i, j) lies in the table: its block's entry index and its place in the block
    // (li * 64 + lj); false outside the table or in a block without storage.
    bool slotOf(std::int32_t i, std::int32_t j, std::size_t& entry, std::uint32_t& local) const
    {
        const std::int64_t di = std::int64_t{i} - m_iOrigin;
        const std::int64_t dj = std::int64_t{j} - m_jOrigin;
        if (di < 0 || dj < 0 || di >= m_pointColumns || dj >= m_pointRows) return false;
        entry = static_cast<std::size_t>((di >> kBlockShift) * m_blockRows + (dj >> kBlockShift));
        local = static_cast<std::uint32_t>(((di & (kBlockSide - 1)) << kBlockShift) | (dj & (kBlockSide - 1)));
        return m_entries[entry].hasStorage();
    }
    // The node at a slot of the table.
    void nodeOfSlot(std::size_t entry, std::uint32_t local, std::int32_t& i, std::int32_t& j) const
    {
        const std::int64_t column = static_cast<std::int64_t>(entry) / m_blockRows;
        const std::int64_t row = static_cast<std::int64_t>(entry) % m_blockRows;
        i = static_cast<std::int32_t>(m_iOrigin + column * kBlockSide + (local >> kBlockShift));
        j = static_cast<std::int32_t>(m_jOrigin + row * kBlockSide + (local & (kBlockSide - 1)));
    }
    // The records of the corners of cell (i, j), counter-clockwise from corner 0; null where a node
    // has none. Inside one block the four are found with one lookup.
    void cellCornerRecords(std::int32_t i, std::int32_t j, const VelkSurfaceGridPointRecord* (&corners)[4]) const
    {
        if (const VelkSurfaceGridPointRecord* first = cellCornersInOneBlock(i, j)) {
            corners[0] = first;
            corners[1] = first + kBlockSide;
            corners[2] = first + kBlockSide + 1;
            corners[3] = first + 1;
            return;
        }
        corners[0] = find(i, j);
        corners[1] = find(i + 1, j);
        corners[2] = find(i + 1, j + 1);
        corners[3] = find(i, j + 1);
    }
    // The record of node (i, j), growing the table and allocating the block as needed; the source
    // record, when given, is copied in, and a record with an elevation widens its block's extent.
    // Null, nothing changed, when the table would pass kMaxBlockEntries. A failed allocation throws
    // std::bad_alloc and leaves the store as it was.
    VelkSurfaceGridPointRecord* create(std::int32_t i, std::int32_t j, const VelkSurfaceGridPointRecord* source);
    // Widens the extent of node (i, j)'s block by its position; nothing outside stored blocks.
    void widenExtent(std::int32_t i, std::int32_t j);
    // Every stored block's extent anew from its records with an elevation, placed by the owner's
    // current geometry; empty for a block without one.
    void recomputeExtents();

    // Every node of every block with storage, block by block (block column, block row, local
    // column, local row); f(i, j, record) returning false stops the walk, which then returns false.
    template <class F>
    bool forEachNode(F&& f) const;
    // The same nodes in the same order, each with the records of the corners of the cell whose corner
    // 0 it is (null where a node has none; corner 0 is the node's own): f(i, j, record, corners)
    // returning false stops the walk. Inside a block the corners are found without a lookup.
    template <class F>
    bool forEachCellCorners(F&& f) const;
    // The same nodes column by column across the whole table, rows ascending in each column.
    template <class F>
    bool forEachNodeByColumns(F&& f) const;

    // The number of blocks about to come: the next block allocated makes room for them all at once,
    // so that the records do not move (and the memory double) while they are filled. Beyond
    // kMaxExpectedBlocks the store grows as blocks come. Allocates nothing itself.
    void expectBlocks(std::uint64_t blocks) { m_expectedBlocks = blocks <= kMaxExpectedBlocks ? blocks : 0; }
    static constexpr std::uint64_t kMaxExpectedBlocks = 16384; // 1 GiB of records

    // Makes the stored records read-only (false) or writable again (true); false, the records as
    // they were, when the memory manager refuses. Only the records are covered, not the block table.
    bool setWriteEnabled(bool enable)
    {
        const bool done = m_records.setWriteEnabled(enable);
        refreshView(); // the memory manager may have moved the records
        return done;
    }
    bool isWriteEnabled() const { return m_records.isWriteEnabled(); }

    // No records, no entries, origin (0, 0); the reserved storage is kept.
    void empty();
    void setOrigin(std::int32_t iOrigin, std::int32_t jOrigin);
    void setOwner(const VelkSurfaceGridImp* owner) { m_owner = owner; }
    // From now on every change of the store's cell view is copied to *copy too (none when null).
    void shareView(CellView* copy)
    {
        m_viewCopy = copy;
        publishView();
    }
    bool hasBlocks() const { return !m_entries.empty(); }

    std::int32_t iOrigin() const { return m_iOrigin; }
    std::int32_t jOrigin() const { return m_jOrigin; }
    std::int32_t blockColumns() const { return m_blockColumns; }
    std::int32_t blockRows() const { return m_blockRows; }
    const std::vector<VelkSurfaceGridFileBlockEntry>& entries() const { return m_entries; }
    std::uint64_t recordCount() const { return m_records.count(); }

    // A block's record of local column li and local row lj.
    VelkSurfaceGridPointRecord* blockRecord(const VelkSurfaceGridFileBlockEntry& entry, std::int32_t li,
                                            std::int32_t lj) const
    {
        return recordAt(entry.firstRecord + static_cast<std::uint32_t>((li << kBlockShift) | lj));
    }

private:
    // Every block with storage, block column by block row: f(entry, i0, j0) with the indices of the
    // block's first node; f returning false stops the walk, which then returns false.
    template <class F>
    bool forEachStoredBlock(F&& f) const;

    VelkSurfaceGridPointRecord* recordAt(std::uint32_t index) const
    {
        return reinterpret_cast<VelkSurfaceGridPointRecord*>(const_cast<unsigned char*>(m_records.data())) + index;
    }
    // Widens the entry's extent by the position of node (i, j).
    void widenEntry(VelkSurfaceGridFileBlockEntry& entry, std::int32_t i, std::int32_t j) const;
    // Appends one block of new records; throws std::bad_alloc when the array cannot grow.
    std::uint32_t allocateBlock();
    struct Growth;
    // The table that also holds block (bi, bj) (block indices from the current origin); false when
    // it would pass kMaxBlockEntries.
    bool planGrowth(std::int64_t bi, std::int64_t bj, Growth& growth) const;
    std::vector<VelkSurfaceGridFileBlockEntry> grownEntries(const Growth& growth) const;
    void setShape(std::int32_t blockColumns, std::int32_t blockRows);
    // Large pages for the records from now on, once the store holds or expects that many blocks.
    void askForLargePages(std::uint64_t blocks);
    // The cell view anew from the table, the origin and where the records are now.
    void refreshView();
    void publishView()
    {
        if (m_viewCopy) *m_viewCopy = m_view;
    }

    const VelkSurfaceGridImp* m_owner;
    VelkManagedRecordArray m_records;
    std::vector<VelkSurfaceGridFileBlockEntry> m_entries;
    std::int32_t m_blockColumns = 0;
    std::int32_t m_blockRows = 0;
    std::int64_t m_pointColumns = 0; // blockColumns * 64
    std::int64_t m_pointRows = 0;    // blockRows * 64
    std::int32_t m_iOrigin = 0;
    std::int32_t m_jOrigin = 0;
    std::uint64_t m_expectedBlocks = 0;
    bool m_largePages = false;
    std::vector<VelkSurfaceGridPointRecord*> m_blockRecords; // per entry, its first record or null
    CellView m_view;
    CellView* m_viewCopy = nullptr;
};

template <class F>
bool VelkSurfaceGridFile::forEachStoredBlock(F&& f) const
{
    for (std::int32_t bc = 0; bc < m_blockColumns; ++bc)
        for (std::int32_t br = 0; br < m_blockRows; ++br) {
            const VelkSurfaceGridFileBlockEntry& entry = m_entries[std::size_t(bc) * m_blockRows + br];
            if (!entry.hasStorage()) continue;
            const std::int64_t i0 = std::int64_t{m_iOrigin} + std::int64_t{bc} * kBlockSide;
            const std::int64_t j0 = std::int64_t{m_jOrigin} + std::int64_t{br} * kBlockSide;
            if (!f(entry, i0, j0)) return false;
        }
    return true;
}

template <class F>
bool VelkSurfaceGridFile::forEachNode(F&& f) const
{
    return forEachStoredBlock([&](const VelkSurfaceGridFileBlockEntry& entry, std::int64_t i0, std::int64_t j0) {
        for (std::int32_t li = 0; li < kBlockSide; ++li)
            for (std::int32_t lj = 0; lj < kBlockSide; ++lj)
                if (!f(static_cast<std::int32_t>(i0 + li), static_cast<std::int32_t>(j0 + lj),
                       *blockRecord(entry, li, lj)))
                    return false;
        return true;
    });
}

template <class F>
bool VelkSurfaceGridFile::forEachCellCorners(F&& f) const
{
    constexpr std::int32_t kLast = kBlockSide - 1;
    return forEachStoredBlock([&](const VelkSurfaceGridFileBlockEntry& entry, std::int64_t i0, std::int64_t j0) {
        for (std::int32_t li = 0; li < kBlockSide; ++li) {
            const VelkSurfaceGridPointRecord* column = blockRecord(entry, li, 0);
            const auto i = static_cast<std::int32_t>(i0 + li);
            for (std::int32_t lj = 0; lj < kBlockSide; ++lj) {
                const auto j = static_cast<std::int32_t>(j0 + lj);
                const VelkSurfaceGridPointRecord* corners[4];
                if (li < kLast && lj < kLast) {
                    corners[0] = column + lj;
                    corners[1] = column + kBlockSide + lj;
                    corners[2] = column + kBlockSide + lj + 1;
                    corners[3] = column + lj + 1;
                } else {
                    cellCornerRecords(i, j, corners);
                }
                if (!f(i, j, *blockRecord(entry, li, lj), corners)) return false;
            }
        }
        return true;
    });
}

template <class F>
bool VelkSurfaceGridFile::forEachNodeByColumns(F&& f) const
{
    for (std::int32_t bc = 0; bc < m_blockColumns; ++bc)
        for (std::int32_t li = 0; li < kBlockSide; ++li) {
            const std::int32_t i =
                static_cast<std::int32_t>(std::int64_t{m_iOrigin} + std::int64_t{bc} * kBlockSide + li);
            for (std::int32_t br = 0; br < m_blockRows; ++br) {
                const VelkSurfaceGridFileBlockEntry& entry = m_entries[std::size_t(bc) * m_blockRows + br];
                if (!entry.hasStorage()) continue;
                const std::int64_t j0 = std::int64_t{m_jOrigin} + std::int64_t{br} * kBlockSide;
                for (std::int32_t lj = 0; lj < kBlockSide; ++lj)
                    if (!f(i, static_cast<std::int32_t>(j0 + lj), *blockRecord(entry, li, lj))) return false;
            }
        }
    return true;
}
