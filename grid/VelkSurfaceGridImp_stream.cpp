// The "GRS01" stream of one grid: writing and reading its internals through callbacks, the grid
// file form and the binding of a grid to its file. A reader checks every count, span, kind and link
// against the stream and the limits before it allocates or follows anything, reads into a fresh
// object and swaps it in only on success.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

#include "foundation/VelkSurfaceFileManager.h"
#include "grid/VelkSurfaceGridImp.h"
#include "grid/VelkSurfaceGridStream.h"

namespace {

using Record = VelkSurfaceGridPointRecord;
using SubdivisionRecord = VelkSurfaceGridSubdivisionRecord;

// Spelt out as characters so that sizeof is 5: there is no terminating zero to be written or
// compared.
constexpr char kMagic[5] = {'G', 'R', 'S', '0', '1'};
// The stream does not carry its version, so the caller must pass the same one for reading as for
// writing. A version of 500 has the construction geometry but no magic, 663 and above have both,
// and anything below 192 has neither.
constexpr short kFirstVersionWithMagic = 663;
constexpr short kFirstVersionWithConstruction = 192;
constexpr std::uint64_t kIntBytes = 4;
// Fills rows inside a column's span for which the store returns no record, so that the record
// count promised by the tables still holds.
constexpr Record kDefaultRecord{0.0, Record::kNewRecordFlags, Record::kNoLink};

// Storage for a block about to be read: left unwritten, so that a count the stream cannot back
// costs address space but no memory.
template <class T>
std::unique_ptr<T[]> unwrittenArray(std::size_t count)
{
    // std::make_unique<T[]> would value-initialise each element and so touch the whole block. The
    // contents are indeterminate until a read has filled them.
    return std::unique_ptr<T[]>(new T[count]);
}

// The kind is a value held in several masked bits, so the whole field is compared; testing for a
// set bit could confuse two kinds.
bool hasKind(std::uint32_t flags, std::uint32_t kind)
{
    return (flags & Record::kKindMask) == kind;
}

// A link that names a record of an array of count records, or none.
bool linkFits(std::uint32_t link, std::size_t count)
{
    // With a count of 0 only kNoLink passes.
    return link == Record::kNoLink || link < count;
}

// The column span of stored records with an elevation, rows lowest..highest (lowest > highest when
// the column holds none): the first elevated record from below and the first from above.
void elevatedSpanOfColumn(const VelkSurfaceGridFile& store, std::int32_t i, std::int64_t& lowest, std::int64_t& highest)
{
    // The two start values are crossed on purpose: lowest above highest means "nothing found yet",
    // and both the upward scan and writePointColumns test for exactly that.
    lowest = std::numeric_limits<std::int32_t>::max();
    highest = static_cast<std::int32_t>(0x80000001u);
    // Widened before subtracting, because the difference of two 32-bit indices may overflow. A
    // column outside the block table keeps the crossed span.
    const std::int64_t column = std::int64_t{i} - store.iOrigin();
    if (column < 0 || column >= std::int64_t{store.blockColumns()} * VelkSurfaceGridFile::kBlockSide) return;
    const std::int64_t bc = column >> VelkSurfaceGridFile::kBlockShift;
    const std::int32_t li = static_cast<std::int32_t>(column & (VelkSurfaceGridFile::kBlockSide - 1));
    const auto elevated = [&](std::int32_t br, std::int32_t lj) {
        // Entries are stored block column by block column, hence bc * blockRows + br. hasStorage
        // must be tested first, since blockRecord is only asked for blocks that have records.
        const VelkSurfaceGridFileBlockEntry& entry = store.entries()[std::size_t(bc * store.blockRows() + br)];
        return entry.hasStorage() && (store.blockRecord(entry, li, lj)->flags & Record::kHasElevation);
    };
    const auto row = [&](std::int32_t br, std::int32_t lj) {
        return std::int64_t{store.jOrigin()} + std::int64_t{br} * VelkSurfaceGridFile::kBlockSide + lj;
    };
    // The break leaves only the inner loop; the outer one stops because its condition fails once
    // the span is no longer crossed.
    for (std::int32_t br = 0; br < store.blockRows() && lowest > highest; ++br)
        for (std::int32_t lj = 0; lj < VelkSurfaceGridFile::kBlockSide; ++lj)
            if (elevated(br, lj)) {
                lowest = highest = row(br, lj);
                break;
            }
    if (lowest > highest) return;
    // This scan finds at the latest the record the upward scan found, so highest cannot end below
    // lowest. With elevations at rows 3 and 9 only, the span is 3..9 and the records between are
    // written too, whatever they hold.
    for (std::int32_t br = store.blockRows() - 1; br >= 0; --br)
        for (std::int32_t lj = VelkSurfaceGridFile::kBlockSide - 1; lj >= 0; --lj)
            if (elevated(br, lj)) {
                highest = row(br, lj);
                return;
            }
}

// The midpoint records form trees: each is reached at most once (from a node or from another
// midpoint), none lies on a cycle, and no chain is deeper than the subdivision limit.
bool subdivisionLinksFormAForest(const std::vector<SubdivisionRecord>& midpoints,
                                 const std::vector<std::uint32_t>& storeLinks, int maxDepth)
{
    // The caller must have range-checked the links already, for they are used as indices here
    // unchecked. The second array exists because a link from a node does not stop a midpoint from
    // being the root of its tree.
    std::vector<std::uint8_t> reached(midpoints.size(), 0);
    std::vector<std::uint8_t> reachedFromMidpoint(midpoints.size(), 0);
    for (const std::uint32_t link : storeLinks)
        if (reached[link]++) return false;
    for (const SubdivisionRecord& m : midpoints)
        for (int q = 0; q < 4; ++q)
            if (m.links[q] != Record::kNoLink) {
                // The postfix increment yields the earlier count, so the second link to the same
                // midpoint fails. Only links 0 to 3 are followed, as the next four name side
                // points.
                if (reached[m.links[q]]++) return false;
                reachedFromMidpoint[m.links[q]] = 1;
            }
    // Walk down from every midpoint no other midpoint links to; what no walk meets lies on a cycle.
    std::vector<std::uint8_t> visited(midpoints.size(), 0);
    std::vector<std::pair<std::uint32_t, int>> stack;
    for (std::uint32_t root = 0; root < midpoints.size(); ++root) {
        if (reachedFromMidpoint[root]) continue;
        // A root has depth 1, so a chain of maxDepth midpoints passes and one more fails. The
        // explicit stack keeps the depth of the data off the call stack, and since no midpoint is
        // linked twice each is pushed at most once.
        stack.push_back({root, 1});
        while (!stack.empty()) {
            const auto [at, depth] = stack.back();
            stack.pop_back();
            if (depth > maxDepth) return false;
            visited[at] = 1;
            for (int q = 0; q < 4; ++q)
                if (midpoints[at].links[q] != Record::kNoLink) stack.push_back({midpoints[at].links[q], depth + 1});
        }
    }
    // With at most one link into each midpoint, a cycle cannot be entered from outside. If 0 links
    // to 1 and 1 to 0, neither is a root, no walk starts, both stay unvisited and the answer is
    // false.
    return std::find(visited.begin(), visited.end(), 0) == visited.end();
}

} // namespace

// Writing.

bool VelkSurfaceGridImp::writeGeometry(const VelkGridStreamOut& out, const VelkSurfaceGridGeometry& g)
{
    // The field order is the format and must match readGeometry; the chain stops at the first
    // write that fails.
    return out.f64(g.originX) && out.f64(g.originY) && out.f64(g.xSpacing) && out.f64(g.ySpacing) &&
           out.f64(g.orientation);
}

bool VelkSurfaceGridImp::writeGridInternals(VelkStreamWriteDoubleCallback writeDouble,
                                            VelkStreamWriteIntCallback writeInt,
                                            VelkStreamWriteBytesCallback writeBytes, void* user, short version) const
{
    VelkGridStreamOut out(writeDouble, writeInt, writeBytes, user);
    return writeInternals(out, version);
}

// readInternals takes the same steps in the same order, so a field added here has to be added
// there under the same version test. The grid's own m_geometry is not part of this sequence;
// writeGRSFile puts it in front.
bool VelkSurfaceGridImp::writeInternals(const VelkGridStreamOut& out, short version) const
{
    if (version >= kFirstVersionWithMagic && !out.bytes(kMagic, sizeof kMagic)) return false;
    if (version >= kFirstVersionWithConstruction && !writeGeometry(out, m_construction)) return false;
    const bool header = out.i32(static_cast<std::int32_t>(m_generalOptions)) && out.f64(m_excludeBelow) &&
                        out.f64(m_excludeAbove) && out.i32(m_numCols) && out.i32(m_colBase) && out.i32(m_numRows) &&
                        out.i32(m_rowBase) && out.f64(m_zMin) && out.f64(m_zMax) && out.i32(m_numPoints) &&
                        out.i32(m_numCells);
    if (!header) return false;
    // No flag marks the missing column tables of a pointless grid: the reader makes the same test
    // on the point count it has just read.
    if (m_numPoints > 0 && !writePointColumns(out)) return false;
    const auto midpoints = static_cast<std::int32_t>(m_subdivisionPoints.size());
    if (!out.i32(midpoints)) return false;
    // The records go out as their bytes in memory, so changing the layout of the struct changes
    // the stream.
    if (midpoints > 0 && !out.bytes(m_subdivisionPoints.data(), m_subdivisionPoints.size() * sizeof(SubdivisionRecord)))
        return false;
    const auto sides = static_cast<std::int32_t>(m_sidePoints.size());
    if (!out.i32(sides)) return false;
    return sides == 0 || out.bytes(m_sidePoints.data(), m_sidePoints.size() * sizeof(Record));
}

bool VelkSurfaceGridImp::writePointColumns(const VelkGridStreamOut& out) const
{
    if (m_numCols < 1) return false;
    std::vector<std::int32_t> firstRow(static_cast<std::size_t>(m_numCols), 0);
    // Entry c holds the number of records before column c, and the extra last entry the total.
    // Spans of 3, 0 and 2 rows give 0, 3, 3, 5, so a column's count is the difference of two
    // neighbours.
    std::vector<std::int32_t> cumulative(static_cast<std::size_t>(m_numCols) + 1, 0);
    for (std::int32_t c = 0; c < m_numCols; ++c) {
        std::int64_t lowest, highest;
        elevatedSpanOfColumn(*m_store, m_colBase + c, lowest, highest);
        // Summed in 64 bits so that a total beyond the 32-bit table is noticed before it is
        // narrowed. An empty column adds nothing and keeps 0 as its first row.
        std::int64_t total = cumulative[c];
        if (lowest <= highest) {
            firstRow[c] = static_cast<std::int32_t>(lowest);
            total += highest - lowest + 1;
        }
        if (total > std::numeric_limits<std::int32_t>::max()) return false; // the table cannot say it
        cumulative[c + 1] = static_cast<std::int32_t>(total);
    }
    if (!out.bytes(firstRow.data(), firstRow.size() * kIntBytes) ||
        !out.bytes(cumulative.data(), cumulative.size() * kIntBytes))
        return false;
    for (std::int32_t c = 0; c < m_numCols; ++c) {
        const std::int32_t i = m_colBase + c;
        std::int32_t j = firstRow[c];
        for (std::int32_t left = cumulative[c + 1] - cumulative[c]; left > 0;) {
            // The rows of one block in this column are consecutive records.
            const std::int32_t inBlock =
                VelkSurfaceGridFile::kBlockSide - static_cast<std::int32_t>((std::int64_t{j} - m_store->jOrigin()) &
                                                                            (VelkSurfaceGridFile::kBlockSide - 1));
            // A run ends at the top of the block or at the end of the span, whichever comes first.
            // Starting two rows below the block's end with five rows left, the first run is 2 and
            // the next begins in the block above.
            const std::int32_t run = std::min(left, inBlock);
            const Record* stored = m_store->find(i, j);
            if (stored && !out.blocks(stored, sizeof(Record), static_cast<std::uint32_t>(run))) return false;
            for (std::int32_t k = 0; !stored && k < run; ++k)
                if (!out.bytes(&kDefaultRecord, sizeof(Record))) return false;
            j += run;
            left -= run;
        }
    }
    return true;
}

// Reading.

bool VelkSurfaceGridImp::readGeometry(const VelkGridStreamIn& in, VelkSurfaceGridGeometry& g)
{
    // Unlike the writer, this also refuses values that are not finite, before any position is
    // computed from them.
    return in.f64(g.originX) && in.f64(g.originY) && in.f64(g.xSpacing) && in.f64(g.ySpacing) &&
           in.f64(g.orientation) && g.isFinite();
}

bool VelkSurfaceGridImp::readGridInternals(VelkStreamReadDoubleCallback readDouble, VelkStreamReadIntCallback readInt,
                                           VelkStreamReadBytesCallback readBytes, void* user, short version)
{
    VelkGridStreamIn in(readDouble, readInt, readBytes, user);
    // readInternals stores into members as it goes and may stop halfway, so it must not run on the
    // live grid. swapGrid comes last, and a failed read leaves this object as it was.
    const std::unique_ptr<VelkSurfaceGridImp> fresh = emptyCopyForReading();
    if (!fresh->readInternals(in, version)) return false;
    swapGrid(*fresh);
    return true;
}

bool VelkSurfaceGridImp::readInternals(const VelkGridStreamIn& in, short version)
{
    if (version >= kFirstVersionWithMagic) {
        char magic[sizeof kMagic];
        if (!in.bytes(magic, sizeof magic) || std::memcmp(magic, kMagic, sizeof kMagic) != 0) return false;
    }
    if (version >= kFirstVersionWithConstruction && !readGeometry(in, m_construction)) return false;
    std::int32_t options;
    const bool header = in.i32(options) && in.f64(m_excludeBelow) && in.f64(m_excludeAbove) && in.i32(m_numCols) &&
                        in.i32(m_colBase) && in.i32(m_numRows) && in.i32(m_rowBase) && in.f64(m_zMin) &&
                        in.f64(m_zMax) && in.i32(m_numPoints) && in.i32(m_numCells);
    if (!header) return false;
    // The options travel as a signed integer; the cast back restores the same bit pattern, the top
    // bit included.
    m_generalOptions = static_cast<std::uint32_t>(options);
    if (!indexRectangleIsValid() || m_numPoints < 0 || m_numCells < 0) return false;
    // Node links are only collected at this point, because the number of midpoints they must stay
    // below comes later in the stream. readExtraPoints checks them.
    std::vector<std::uint32_t> storeLinks;
    if (m_numPoints > 0 && !readPointColumns(in, storeLinks)) return false;
    return readExtraPoints(in, storeLinks);
}

bool VelkSurfaceGridImp::indexRectangleIsValid() const
{
    if (m_numCols < 0 || m_numRows < 0 || !fitsPointNumbers(m_numCols, m_numRows, 0)) return false;
    const auto spanFits = [](std::int32_t base, std::int32_t count) {
        // An empty span passes with whatever base it states, as it names no node. Otherwise both
        // ends are tested: base 10 with count 5 tests 10 and 14, and the 64-bit sum keeps a base
        // near the 32-bit limit from wrapping.
        return count == 0 || (isNodeIndex(base) && isNodeIndex(std::int64_t{base} + count - 1));
    };
    return spanFits(m_colBase, m_numCols) && spanFits(m_rowBase, m_numRows);
}

bool VelkSurfaceGridImp::readPointColumns(const VelkGridStreamIn& in, std::vector<std::uint32_t>& storeLinks)
{
    if (m_numCols < 1) return false;
    const std::size_t columns = static_cast<std::size_t>(m_numCols);
    // One table has an entry for each column and the other one more: 3 columns need 7 integers, or
    // 28 bytes. This is asked before either table is allocated.
    if (!in.mayHold((2 * columns + 1) * kIntBytes)) return false;
    const auto firstRow = unwrittenArray<std::int32_t>(columns);
    const auto cumulative = unwrittenArray<std::int32_t>(columns + 1);
    if (!in.bytes(firstRow.get(), columns * kIntBytes) || !in.bytes(cumulative.get(), (columns + 1) * kIntBytes))
        return false;
    // Spans run up from the first row, inside the stated rectangle, and the running count never falls.
    if (cumulative[0] != 0) return false;
    for (std::size_t c = 0; c < columns; ++c) {
        if (cumulative[c + 1] < cumulative[c]) return false;
        const std::int64_t span = std::int64_t{cumulative[c + 1]} - cumulative[c];
        // With m_rowBase 10 and 5 rows, first row 12 and span 3 end exactly at the limit of 15 and
        // pass, while span 4 is refused. The first row of an empty column is not looked at, since
        // the writer leaves 0 there.
        if (span > 0 &&
            (firstRow[c] < m_rowBase || std::int64_t{firstRow[c]} + span > std::int64_t{m_rowBase} + m_numRows))
            return false;
    }
    const std::uint64_t total = static_cast<std::uint64_t>(cumulative[columns]);
    if (!in.mayHold(total * sizeof(Record))) return false;
    // A count with no elevated record left writes empty spans only.
    if (total == 0) return true;

    // Shifting down and up again rounds the base down to a block border, for negative indices too.
    // The origin must be set before the next call, because blocksOfSpans measures its block rows
    // and columns from it.
    m_store->setOrigin((m_colBase >> VelkSurfaceGridFile::kBlockShift) << VelkSurfaceGridFile::kBlockShift,
                       (m_rowBase >> VelkSurfaceGridFile::kBlockShift) << VelkSurfaceGridFile::kBlockShift);
    m_store->expectBlocks(blocksOfSpans(firstRow.get(), cumulative.get()));
    for (std::size_t c = 0; c < columns; ++c) {
        const std::int32_t i = m_colBase + static_cast<std::int32_t>(c);
        std::int32_t j = firstRow[c];
        for (std::int32_t left = cumulative[c + 1] - cumulative[c]; left > 0;) {
            // The rows of one block in this column are consecutive records: read them in place.
            // Inside the stated rectangle, so only the block table can refuse them.
            const std::int32_t inBlock =
                VelkSurfaceGridFile::kBlockSide - static_cast<std::int32_t>((std::int64_t{j} - m_store->jOrigin()) &
                                                                            (VelkSurfaceGridFile::kBlockSide - 1));
            const std::int32_t run = std::min(left, inBlock);
            Record* records = m_store->create(i, j, nullptr);
            if (!records) return false;
            if (!in.blocks(records, sizeof(Record), static_cast<std::uint32_t>(run))) return false;
            // The stream has no block bounds, so they are rebuilt from the positions of elevated
            // nodes. They grow in a copy that is stored back after the run, and each further
            // column through the same block widens what earlier ones left.
            VelkSurfaceGridFileBlockEntry& entry = m_store->entryOf(i, j);
            VelkSurfaceGridFileBlockEntry extent = entry;
            for (std::int32_t k = 0; k < run; ++k) {
                const Record& record = records[k];
                // Only regular points may stand in the node columns; midpoints and side points
                // have their own arrays. The elevation has to be finite only where the flags say
                // there is one.
                if (!hasKind(record.flags, Record::kRegularPoint)) return false;
                if (record.flags & Record::kHasElevation) {
                    if (!std::isfinite(record.z)) return false;
                    double x, y;
                    nodePosition(i, j + k, x, y);
                    extent.xMin = std::min(extent.xMin, x);
                    extent.xMax = std::max(extent.xMax, x);
                    extent.yMin = std::min(extent.yMin, y);
                    extent.yMax = std::max(extent.yMax, y);
                }
                if (record.link != Record::kNoLink) storeLinks.push_back(record.link);
            }
            entry = extent;
            j += run;
            left -= run;
        }
    }
    return true;
}

std::uint64_t VelkSurfaceGridImp::blocksOfSpans(const std::int32_t* firstRow, const std::int32_t* cumulative) const
{
    // Each block counts once: a block row remembers the block column it was last counted in.
    constexpr int kShift = VelkSurfaceGridFile::kBlockShift;
    // Counts block rows from the store's origin to the last row of the rectangle. With origin 0,
    // two rows starting at kBlockSide - 1 end at kBlockSide, which shifts to 1, so the table gets
    // 2 entries.
    const std::int64_t rowBlocks = ((std::int64_t{m_rowBase} + m_numRows - 1 - m_store->jOrigin()) >> kShift) + 1;
    // Block columns count from 0 here, so -1 means "not counted yet".
    std::vector<std::int64_t> countedInColumn(static_cast<std::size_t>(rowBlocks), -1);
    std::uint64_t blocks = 0;
    for (std::int32_t c = 0; c < m_numCols; ++c) {
        const std::int64_t span = std::int64_t{cumulative[c + 1]} - cumulative[c];
        if (span == 0) continue;
        const std::int64_t column = (std::int64_t{m_colBase} + c - m_store->iOrigin()) >> kShift;
        const std::int64_t low = (std::int64_t{firstRow[c]} - m_store->jOrigin()) >> kShift;
        const std::int64_t high = (std::int64_t{firstRow[c]} + span - 1 - m_store->jOrigin()) >> kShift;
        for (std::int64_t row = low; row <= high; ++row) {
            std::int64_t& counted = countedInColumn[static_cast<std::size_t>(row)];
            // One remembered column per block row is enough because c only rises, so a block
            // column once left never returns. Two neighbouring columns of one block column that
            // both cross block rows 0 and 1 add 2 blocks, not 4.
            if (counted != column) counted = column, ++blocks;
        }
    }
    return blocks;
}

bool VelkSurfaceGridImp::readExtraPoints(const VelkGridStreamIn& in, const std::vector<std::uint32_t>& storeLinks)
{
    // The side point count stands behind the midpoint records, so each count can be checked only
    // just before its own block is read. The second limit takes midpoints and side points
    // together, summed in 64 bits.
    std::int32_t midpointCount = 0, sideCount = 0;
    if (!in.i32(midpointCount) || midpointCount < 0 || midpointCount > kMaxExtraRecords ||
        !fitsPointNumbers(m_numCols, m_numRows, midpointCount) ||
        !in.mayHold(std::uint64_t(midpointCount) * sizeof(SubdivisionRecord)))
        return false;
    const auto midpointBlock = unwrittenArray<SubdivisionRecord>(static_cast<std::size_t>(midpointCount));
    if (midpointCount > 0 && !in.bytes(midpointBlock.get(), std::size_t(midpointCount) * sizeof(SubdivisionRecord)))
        return false;
    if (!in.i32(sideCount) || sideCount < 0 || sideCount > kMaxExtraRecords ||
        !fitsPointNumbers(m_numCols, m_numRows, std::int64_t{midpointCount} + sideCount) ||
        !in.mayHold(std::uint64_t(sideCount) * sizeof(Record)))
        return false;
    const auto sideBlock = unwrittenArray<Record>(static_cast<std::size_t>(sideCount));
    if (sideCount > 0 && !in.bytes(sideBlock.get(), std::size_t(sideCount) * sizeof(Record))) return false;
    // Copied into vectors only once the stream has delivered both blocks in full, so a count that
    // is too high fails before this memory is filled.
    std::vector<SubdivisionRecord> midpoints(midpointBlock.get(), midpointBlock.get() + midpointCount);
    std::vector<Record> sides(sideBlock.get(), sideBlock.get() + sideCount);

    // Kinds and links: node links name midpoints, midpoint links name midpoints (0 to 3) and side
    // points (4 to 7); link 8 and the links of side points are followed by nothing.
    for (const std::uint32_t link : storeLinks)
        if (link >= midpoints.size()) return false;
    for (const SubdivisionRecord& m : midpoints) {
        if (!hasKind(m.flags, Record::kSubdivisionPoint) || ((m.flags & Record::kHasElevation) && !std::isfinite(m.z)))
            return false;
        for (int k = 0; k < 8; ++k)
            if (!linkFits(m.links[k], k < 4 ? midpoints.size() : sides.size())) return false;
    }
    for (const Record& side : sides)
        if (!hasKind(side.flags, Record::kSidePoint) ||
            ((side.flags & Record::kHasElevation) && !std::isfinite(side.z)))
            return false;
    // Has to come after the range checks above, as it indexes its arrays by these links. Both
    // members are assigned only after it, when nothing can be refused any more.
    if (!subdivisionLinksFormAForest(midpoints, storeLinks, kMaxSubdivisionDepth)) return false;
    m_subdivisionPoints = std::move(midpoints);
    m_sidePoints = std::move(sides);
    return true;
}

// The file form.

VelkSurfaceFilename VelkSurfaceGridImp::writeGRSFile(const VelkSurfaceFilename& name, short version) const
{
    VelkSurfaceFileManager manager(name, false);
    if (!manager.openForWrite()) return VelkSurfaceFilename();
    // Taken from the manager after opening, so the caller gets the path in use and not merely the
    // name passed in.
    const VelkSurfaceFilename written = manager.path();
    VelkGridFileWriter writer(manager);
    VelkGridStreamOut out(&VelkGridFileWriter::writeDouble, &VelkGridFileWriter::writeInt,
                          &VelkGridFileWriter::writeBytes, &writer, true);
    // The order matters twice: the grid's geometry precedes the internals, which bring their own
    // m_construction, and the writer must be flushed before the file is closed.
    const bool ok = writeGeometry(out, m_geometry) && writeInternals(out, version) && writer.flush();
    // Closed whether or not the writing worked, and kept out of the && chain for that reason. A
    // failed close also yields the empty name that signals failure.
    const bool closed = manager.close();
    return ok && closed ? written : VelkSurfaceFilename();
}

bool VelkSurfaceGridImp::readGRSFile(const VelkSurfaceFilename& name, short version)
{
    VelkSurfaceFileManager manager(name, false);
    if (!manager.openForRead()) return false;
    std::error_code error;
    // The error_code form does not throw; on an error nothing is read, but control still reaches
    // the close below. The size goes to the reader, which this stream also receives as its last
    // argument, unlike the one built from bare callbacks.
    const std::uintmax_t size =
        std::filesystem::file_size(std::filesystem::path(VelkSurfaceFilename::ToUtf8(manager.path())), error);
    bool ok = false;
    if (!error) {
        VelkGridFileReader reader(manager, size);
        VelkGridStreamIn in(&VelkGridFileReader::readDouble, &VelkGridFileReader::readInt,
                            &VelkGridFileReader::readBytes, &reader, &reader);
        const std::unique_ptr<VelkSurfaceGridImp> fresh = emptyCopyForReading();
        ok = readGeometry(in, fresh->m_geometry);
        if (ok) {
            // Comes between geometry and internals, since readInternals already turns node indices
            // into positions for the block bounds.
            fresh->computeRotationTerms();
            ok = fresh->readInternals(in, version);
        }
        if (ok) swapGrid(*fresh);
    }
    manager.close();
    return ok;
}

bool VelkSurfaceGridImp::openGridFile(const wchar_t* path, bool create)
{
    // Without a path there is nothing to read, and a created grid stays bound to what it had.
    if (!path || !*path) return create;
    // The name is bound before the read because the next line takes it from file(). A grid being
    // created is only bound, without being read; 701 lies above both version limits, so the file
    // must have the magic and the construction geometry.
    setFile(std::make_unique<VelkSurfaceFilename>(path));
    return create || readGRSFile(*file(), 701);
}
