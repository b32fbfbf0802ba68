/*
 * Stores the point records of a grid in square blocks, allocated when a node in them is first
 * created. A table of entries, laid out column by column, leads from node indices to a block's
 * first record; create() grows the table for nodes outside it and appends missing blocks to one
 * record array. A view with direct block pointers is kept beside the table and must be refreshed
 * whenever the table changes or the records move. Each entry also holds the x/y extent of its
 * nodes with elevation, using positions from the owning grid.
 */
#include "grid/VelkSurfaceGridFile.h"

#include <algorithm>
#include <cstring>

#include "grid/VelkSurfaceGridImp.h"
#include "platform/os/VelkOsVirtualMemory.h"

namespace {

// 16-byte records in chunks of one block each, with room for 128 blocks reserved up front.
constexpr std::uint64_t kRecordBytes = sizeof(VelkSurfaceGridPointRecord);
// 65536 bytes at 16 bytes a record make 4096 records, a block of 64 by 64 nodes.
constexpr std::uint64_t kChunkBytes = 0x10000;
// 128 chunks of 64 KiB come to 8 MiB.
constexpr int kReservedChunks = 128;
// Elevation queries read the records at random: on small pages, nearly every query in a large grid
// would also miss the address translation. A grid within one large page (2 MiB) of records keeps
// small pages, rather than hold a whole large page for a few blocks; one that grows past it keeps
// its first large page's worth on small ones.
constexpr std::uint64_t kLargePageBlocks = 32;

// Each slot of a new block starts as this, so nodes nobody has created yet can still be read.
constexpr VelkSurfaceGridPointRecord kNewRecord{0.0, VelkSurfaceGridPointRecord::kNewRecordFlags,
                                                VelkSurfaceGridPointRecord::kNoLink};

} // namespace

// A grown table: its shape, its origin, and where the old entries land in it.
struct VelkSurfaceGridFile::Growth {
    std::int64_t blockColumns, blockRows;
    std::int64_t iOrigin, jOrigin;
    std::int64_t columnsInFront, rowsInFront;
};

VelkSurfaceGridFile::VelkSurfaceGridFile(const VelkSurfaceGridImp* owner) : m_owner(owner)
{
    m_records.init(kRecordBytes, kChunkBytes, kReservedChunks);
}

// The copy works for its own owner, because the extents of blocks widened later come from that
// grid's node positions.
VelkSurfaceGridFile::VelkSurfaceGridFile(const VelkSurfaceGridFile& other, const VelkSurfaceGridImp* owner)
    : VelkSurfaceGridFile(owner)
{
    m_records.setCount(other.m_records.count());
    // Asked for before the copying below first writes to the pages.
    askForLargePages(other.m_records.count() / kRecordsPerBlock);
    // An empty source may have no storage to copy from.
    if (other.m_records.count() > 0)
        std::memcpy(m_records.data(), other.m_records.data(), other.m_records.count() * kRecordBytes);
    // Entries hold record numbers, not addresses, so they are right for the copied records as
    // well. Only the view has to be built anew.
    m_entries = other.m_entries;
    setShape(other.m_blockColumns, other.m_blockRows);
    m_iOrigin = other.m_iOrigin;
    m_jOrigin = other.m_jOrigin;
    refreshView();
}

VelkSurfaceGridFile::~VelkSurfaceGridFile() = default;

// The point counts are derived here so that they cannot drift from the block counts.
void VelkSurfaceGridFile::setShape(std::int32_t blockColumns, std::int32_t blockRows)
{
    m_blockColumns = blockColumns;
    m_blockRows = blockRows;
    m_pointColumns = std::int64_t{blockColumns} * kBlockSide;
    m_pointRows = std::int64_t{blockRows} * kBlockSide;
}

// Acts once, as soon as the grid reaches 32 blocks of 64 KiB, which is 2 MiB; 31 blocks change
// nothing. The mark stays set even when the grid is emptied.
void VelkSurfaceGridFile::askForLargePages(std::uint64_t blocks)
{
    if (m_largePages || blocks < kLargePageBlocks) return;
    m_largePages = true;
    m_records.setReadAtRandom(true); // for every growth to come
    VelkOs::adviseLargePages(m_records.data(), m_records.count() * kRecordBytes);
}

void VelkSurfaceGridFile::refreshView()
{
    // When create() has reserved room for the grown table, this resize does not allocate.
    m_blockRecords.resize(m_entries.size());
    for (std::size_t k = 0; k < m_entries.size(); ++k)
        m_blockRecords[k] = m_entries[k].hasStorage() ? recordAt(m_entries[k].firstRecord) : nullptr;
    // The sign is extended before the cast, so unsigned subtraction still gives the right offset:
    // with origin -64, index 0 yields 64. Index -65 yields a huge number, which one comparison
    // with the point count can reject.
    m_view.iOrigin = static_cast<std::uint64_t>(std::int64_t{m_iOrigin});
    m_view.jOrigin = static_cast<std::uint64_t>(std::int64_t{m_jOrigin});
    m_view.pointColumns = static_cast<std::uint64_t>(m_pointColumns);
    m_view.pointRows = static_cast<std::uint64_t>(m_pointRows);
    m_view.blockRows = static_cast<std::uint64_t>(m_blockRows);
    m_view.blockRecords = m_blockRecords.data();
    // Comes last, when every field of the view has its new value.
    publishView();
}

// Works out the smallest table that covers both the old blocks and block (bi, bj), changing
// nothing itself. False means that the table would have too many entries.
bool VelkSurfaceGridFile::planGrowth(std::int64_t bi, std::int64_t bj, Growth& growth) const
{
    // Columns are added in front of or after the table; an empty table gets one row before rows are
    // added, so it always covers its origin's block row.
    const std::int64_t columnsInFront = bi < 0 ? -bi : 0;
    // With 3 columns, block column 5 needs 5 - 3 + 1 = 3 more.
    const std::int64_t columnsAfter = bi >= m_blockColumns ? bi - m_blockColumns + 1 : 0;
    const std::int64_t rows = m_blockRows == 0 ? 1 : m_blockRows;
    const std::int64_t rowsInFront = bj < 0 ? -bj : 0;
    const std::int64_t rowsAfter = bj >= rows ? bj - rows + 1 : 0;
    growth.blockColumns = m_blockColumns + columnsInFront + columnsAfter;
    growth.blockRows = rows + rowsInFront + rowsAfter;
    // The factors are 64 bits wide, so a node far from the origin cannot overflow the product
    // before it is tested.
    if (growth.blockColumns * growth.blockRows > kMaxBlockEntries) return false;
    // The origin moves by whole blocks, so existing blocks keep their borders: two columns in
    // front lower it by 128.
    growth.iOrigin = m_iOrigin - columnsInFront * kBlockSide;
    growth.jOrigin = m_jOrigin - rowsInFront * kBlockSide;
    growth.columnsInFront = columnsInFront;
    growth.rowsInFront = rowsInFront;
    return true;
}

std::vector<VelkSurfaceGridFileBlockEntry> VelkSurfaceGridFile::grownEntries(const Growth& growth) const
{
    std::vector<VelkSurfaceGridFileBlockEntry> entries(
        static_cast<std::size_t>(growth.blockColumns * growth.blockRows));
    // The row count is the stride, so adding rows moves old entries even when no column is added.
    // Going from 2 rows to 3 with one in front, entry (1, 0) moves from index 2 to 1 * 3 + 0 + 1 =
    // 4.
    for (std::int64_t c = 0; c < m_blockColumns; ++c)
        for (std::int64_t r = 0; r < m_blockRows; ++r)
            entries[static_cast<std::size_t>((c + growth.columnsInFront) * growth.blockRows + r + growth.rowsInFront)] =
                m_entries[static_cast<std::size_t>(c * m_blockRows + r)];
    return entries;
}

// Returns a record number rather than a pointer, since the array may move when it grows.
std::uint32_t VelkSurfaceGridFile::allocateBlock()
{
    const std::uint64_t first = m_records.count();
    // Counts the announced blocks too, so a large grid asks for large pages early: 10 present and
    // 30 announced make 40, past the limit of 32.
    const std::uint64_t blocksToCome = first / kRecordsPerBlock + std::max<std::uint64_t>(m_expectedBlocks, 1);
    if (m_expectedBlocks > 1) m_records.reserve(first + m_expectedBlocks * kRecordsPerBlock);
    m_records.setCount(first + kRecordsPerBlock);
    // The announcement serves one allocation; the space reserved for it serves the ones after.
    m_expectedBlocks = 0;
    askForLargePages(blocksToCome);
    // The new block is filled whole right away.
    m_records.prefaultForWriting(first, kRecordsPerBlock);
    VelkSurfaceGridPointRecord* block = recordAt(static_cast<std::uint32_t>(first));
    std::fill(block, block + kRecordsPerBlock, kNewRecord);
    return static_cast<std::uint32_t>(first);
}

// Gives the record of node (i, j), adding its block when needed, and overwrites it with source if
// there is one. Null means that the table would grow past its limit, and then nothing has changed.
// The pointer holds only until the records move, which a later create can cause.
VelkSurfaceGridPointRecord* VelkSurfaceGridFile::create(std::int32_t i, std::int32_t j,
                                                        const VelkSurfaceGridPointRecord* source)
{
    std::int64_t di = std::int64_t{i} - m_iOrigin;
    std::int64_t dj = std::int64_t{j} - m_jOrigin;
    // The shift rounds down, so an offset of -1 falls in block -1; a division would put it in
    // block 0.
    std::int64_t bi = di >> kBlockShift;
    std::int64_t bj = dj >> kBlockShift;
    // Kept to find out below whether allocating a block moved the array.
    const unsigned char* recordsBefore = m_records.data();
    bool grown = false;
    if (bi < 0 || bi >= m_blockColumns || bj < 0 || bj >= m_blockRows) {
        // Everything that can fail comes before the first change: the grown table, then the block.
        Growth growth;
        if (!planGrowth(bi, bj, growth)) return nullptr;
        std::vector<VelkSurfaceGridFileBlockEntry> entries = grownEntries(growth);
        m_blockRecords.reserve(entries.size()); // so that refreshing the cell view cannot fail
        const std::size_t at =
            static_cast<std::size_t>((bi + growth.columnsInFront) * growth.blockRows + bj + growth.rowsInFront);
        if (!entries[at].hasStorage()) entries[at].firstRecord = allocateBlock();
        m_entries.swap(entries);
        setShape(static_cast<std::int32_t>(growth.blockColumns), static_cast<std::int32_t>(growth.blockRows));
        m_iOrigin = static_cast<std::int32_t>(growth.iOrigin);
        m_jOrigin = static_cast<std::int32_t>(growth.jOrigin);
        // The origin may have moved, so the offsets are taken again: block column -1 is now column
        // 0.
        di = std::int64_t{i} - m_iOrigin;
        dj = std::int64_t{j} - m_jOrigin;
        bi = di >> kBlockShift;
        bj = dj >> kBlockShift;
        grown = true;
    }
    const auto at = static_cast<std::size_t>(bi * m_blockRows + bj);
    VelkSurfaceGridFileBlockEntry& entry = m_entries[at];
    const bool allocated = !entry.hasStorage();
    // After a growth the entry already has its block, so no second one is allocated.
    if (allocated) entry.firstRecord = allocateBlock();
    // A grown table or moved records change every entry's first record; a new block only its own.
    if (grown || m_records.data() != recordsBefore)
        refreshView();
    else if (allocated)
        m_blockRecords[at] = recordAt(entry.firstRecord);
    // The low bits are the place inside the block: offset 70 is block 1, local index 6.
    VelkSurfaceGridPointRecord* record = blockRecord(entry, static_cast<std::int32_t>(di & (kBlockSide - 1)),
                                                     static_cast<std::int32_t>(dj & (kBlockSide - 1)));
    if (source) *record = *source;
    // Only nodes with elevation count towards the extent. Without a source, the record's own flags
    // decide.
    if ((source ? source : record)->flags & VelkSurfaceGridPointRecord::kHasElevation) widenEntry(entry, i, j);
    return record;
}

// Brings a single node into its block's extent; a node outside the table is ignored.
void VelkSurfaceGridFile::widenExtent(std::int32_t i, std::int32_t j)
{
    const std::int64_t di = std::int64_t{i} - m_iOrigin;
    const std::int64_t dj = std::int64_t{j} - m_jOrigin;
    if (di < 0 || dj < 0 || di >= m_pointColumns || dj >= m_pointRows) return;
    widenEntry(m_entries[static_cast<std::size_t>((di >> kBlockShift) * m_blockRows + (dj >> kBlockShift))], i, j);
}

// Rebuilds the extents from the records, which is the way to make them smaller, since widenEntry
// only ever enlarges.
void VelkSurfaceGridFile::recomputeExtents()
{
    for (std::int32_t bc = 0; bc < m_blockColumns; ++bc)
        for (std::int32_t br = 0; br < m_blockRows; ++br) {
            VelkSurfaceGridFileBlockEntry& entry = m_entries[std::size_t(bc) * m_blockRows + br];
            if (!entry.hasStorage()) continue;
            // Keeps the storage and puts everything else in the entry back to its defaults, from
            // which the extent grows again.
            entry = VelkSurfaceGridFileBlockEntry{entry.firstRecord};
            const std::int64_t i0 = std::int64_t{m_iOrigin} + std::int64_t{bc} * kBlockSide;
            const std::int64_t j0 = std::int64_t{m_jOrigin} + std::int64_t{br} * kBlockSide;
            for (std::int32_t li = 0; li < kBlockSide; ++li)
                for (std::int32_t lj = 0; lj < kBlockSide; ++lj)
                    if (blockRecord(entry, li, lj)->flags & VelkSurfaceGridPointRecord::kHasElevation)
                        widenEntry(entry, static_cast<std::int32_t>(i0 + li), static_cast<std::int32_t>(j0 + lj));
        }
}

void VelkSurfaceGridFile::widenEntry(VelkSurfaceGridFileBlockEntry& entry, std::int32_t i, std::int32_t j) const
{
    double x, y;
    // The position depends on how the owner places its nodes, so stored extents are true only for
    // that placement.
    m_owner->nodePosition(i, j, x, y);
    entry.xMin = std::min(entry.xMin, x);
    entry.xMax = std::max(entry.xMax, x);
    entry.yMin = std::min(entry.yMin, y);
    entry.yMax = std::max(entry.yMax, y);
}

// Record pointers handed out earlier must not be used after this.
void VelkSurfaceGridFile::empty()
{
    m_records.setCount(0);
    m_expectedBlocks = 0;
    m_entries.clear();
    setShape(0, 0);
    m_iOrigin = 0;
    m_jOrigin = 0;
    refreshView();
}

// Renumbers the nodes without moving a record: with the origin changed from 0 to 64, the record of
// column 0 becomes that of column 64. The extents stay as they were; recomputeExtents brings them
// into line.
void VelkSurfaceGridFile::setOrigin(std::int32_t iOrigin, std::int32_t jOrigin)
{
    m_iOrigin = iOrigin;
    m_jOrigin = jOrigin;
    refreshView();
}
