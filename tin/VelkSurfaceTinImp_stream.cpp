/*
 * Moves the TIN's point and triangle records to and from binary streams, through callbacks
 * supplied by the caller, and to and from separate raw array files. A read gathers its records in
 * a fresh store held by a VelkTinReadTransaction; commit checks their indices, installs the store
 * and rebuilds what is derived from it, such as the hidden-triangle bits and the removed-record
 * lists. A read that ends without commit gives the TIN its old state back. The stream writer
 * produces the layout that readTin expects for version 701 and later.
 */
#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>
#include <vector>

#include "VelkSurfaceRes.h"
#include "foundation/VelkHostPath.h"
#include "foundation/VelkSurfaceFileManager.h"
#include "platform/utility/VelkProgress.h"
#include "platform/utility/VelkResString.h"
#include "tin/VelkSurfaceFileStreamCallbacks.h"
#include "tin/VelkSurfaceTinImp.h"

namespace {

// Five bytes without a closing zero: they are compared and copied by length, not as a string.
constexpr char kMagic[5] = {'M', 'M', 'S', '0', '1'};
// 512 records of 32 bytes make 16384 bytes per callback, well inside the signed size that the
// callbacks take.
constexpr std::uint32_t kChunkRecords = 512;
constexpr std::uint32_t kRecordBytes = 32;
// The record arrays refuse capacities from 0xFFFFFFE0 on, so larger counts cannot be genuine.
constexpr std::uint32_t kMaxRecords = 0xFFFFFFDFu;

constexpr unsigned kTextPoints = 1035;
constexpr unsigned kTextTrailing = 1036;
constexpr unsigned kTextTriangles = 1037;
constexpr unsigned kTextMovePoints = 1031;

struct StreamIn {
    VelkStreamReadUIntCallback readUInt;
    VelkStreamReadBytesCallback readBytes;
    void* user;

    bool u32(std::uint32_t& value) const
    {
        // Read into a local, so value stays untouched when the callback fails.
        unsigned int v = 0;
        if (readUInt(&v, user) != true) return false;
        value = v;
        return true;
    }
    bool bytes(void* data, std::uint32_t size) const
    {
        return readBytes(data, static_cast<std::int32_t>(size), user) == true;
    }
    // Counts from the stream pass this limit before anything is sized from them.
    bool count(std::uint32_t& value) const { return u32(value) && value <= kMaxRecords; }
};

// One progress task over a record loop of chunks of 512; none below one whole chunk.
class ChunkTask {
public:
    ChunkTask(unsigned textId, std::uint32_t steps) : m_started(steps > 0)
    {
        if (!m_started) return;
        VelkResString text;
        text.loadString(textId);
        VelkProgress::setProgressTaskStart(text, steps);
    }
    // Ends the task on early returns and exceptions too, so a failed read leaves no progress task
    // open.
    ~ChunkTask()
    {
        if (m_started) VelkProgress::setProgressEnd();
    }
    // A copy would end the same task twice.
    ChunkTask(const ChunkTask&) = delete;
    ChunkTask& operator=(const ChunkTask&) = delete;
    void tick() const
    {
        if (m_started) VelkProgress::tickTask();
    }

private:
    bool m_started;
};

// Reads count records of 32 bytes in chunks of 512 and hands each whole chunk to store. Storage
// grows only as records arrive, so a count larger than the stream costs no more than the stream.
template <typename Record, typename Store>
bool readRecordChunks(const StreamIn& in, std::uint32_t count, unsigned textId, std::uint32_t steps, Store store)
{
    static_assert(sizeof(Record) == kRecordBytes);
    // 1200 records are read as 512, 512 and 176; fewer than 512 need only a buffer of their own
    // size, and a count of zero reads nothing and succeeds.
    std::vector<Record> buffer(std::min(count, kChunkRecords));
    ChunkTask task(textId, steps);
    for (std::uint32_t done = 0; done < count;) {
        task.tick();
        const std::uint32_t n = std::min(kChunkRecords, count - done);
        if (!in.bytes(buffer.data(), n * kRecordBytes)) return false;
        store(buffer.data(), n);
        done += n;
    }
    return true;
}

struct ChunkWriter {
    VelkStreamWriteBytesCallback writeBytes;
    void* user;
};

bool writeChunk(const void* first, std::uint32_t, std::uint32_t count, void* user)
{
    // The user pointer here is the ChunkWriter, which carries the stream's own pointer inside it.
    const auto& w = *static_cast<ChunkWriter*>(user);
    return w.writeBytes(const_cast<void*>(first), static_cast<std::int32_t>(count * kRecordBytes), w.user) == true;
}

// Relinks a removed-record list of the records that belong on it. The stored links are kept when
// they form one chain through exactly those records; otherwise the list is rebuilt in index order.
template <typename IsMember, typename Link>
std::uint32_t rebuildList(std::uint32_t recordCount, IsMember isMember, Link link, std::uint32_t& members)
{
    std::vector<std::uint8_t> state(recordCount, 0); // 1 member, 2 member linked to
    members = 0;
    for (std::uint32_t i = 0; i < recordCount; ++i)
        if (isMember(i)) state[i] = 1, ++members;
    // Each link must be empty or name a member that nothing links to yet, which rules out targets
    // that are out of range, not on the list or used twice.
    bool chain = true;
    for (std::uint32_t i = 0; i < recordCount && chain; ++i) {
        if (!state[i]) continue;
        const std::uint32_t next = link(i);
        if (next == kNoIndex) continue;
        chain = next < recordCount && state[next] == 1;
        if (chain) state[next] = 2;
    }
    std::uint32_t head = kNoIndex;
    // Exactly one member may be left that nothing links to: the head. A second one means separate
    // chains.
    for (std::uint32_t i = 0; i < recordCount && chain; ++i)
        if (state[i] == 1) chain = head == kNoIndex, head = i;
    if (chain) {
        // A ring beside the chain passes the tests above, because all its members are linked to;
        // counting from the head exposes it. For members 2, 5 and 7, the chain 5->2->7 counts
        // three and is kept, while 5 alone beside a ring of 2 and 7 counts one and the list is
        // rebuilt.
        std::uint32_t seen = 0;
        for (std::uint32_t i = head; i != kNoIndex && seen <= members; i = link(i)) ++seen;
        if (seen == members) return head;
    }
    head = kNoIndex;
    // Each member links to the one before it, so 2, 5 and 7 become 7->5->2 with 7 as head.
    for (std::uint32_t i = 0; i < recordCount; ++i)
        if (state[i]) link(i) = head, head = i;
    return head;
}

} // namespace

// Takes the state that a read replaces out of the TIN while the read fills fresh storage: on
// commit the read state stays, otherwise (a failure or an exception) the old state returns
// untouched.
class VelkTinReadTransaction {
public:
    // The swaps leave the TIN with empty bit arrays and no range points, while its old record
    // store stays in place until commit. The two do not fit together in between, so the TIN should
    // not be navigated during a read.
    explicit VelkTinReadTransaction(VelkSurfaceTinImp& tin)
        : m_tin(tin), m_records(std::make_unique<VelkSurfaceTinFile>(&tin))
    {
        std::copy(std::begin(tin.m_rangePoints), std::end(tin.m_rangePoints), m_savedRangePoints);
        std::fill(std::begin(tin.m_rangePoints), std::end(tin.m_rangePoints), kNoIndex);
        std::swap(m_savedDeleted, tin.m_deletedTriangles);
        std::swap(m_savedRangeTriangles, tin.m_rangeTriangles);
    }
    ~VelkTinReadTransaction()
    {
        if (m_committed) return;
        std::copy(std::begin(m_savedRangePoints), std::end(m_savedRangePoints), m_tin.m_rangePoints);
        std::swap(m_savedDeleted, m_tin.m_deletedTriangles);
        std::swap(m_savedRangeTriangles, m_tin.m_rangeTriangles);
    }
    VelkTinReadTransaction(const VelkTinReadTransaction&) = delete;
    VelkTinReadTransaction& operator=(const VelkTinReadTransaction&) = delete;

    VelkSurfaceTinFile& records() { return *m_records; }
    // Range points go in before the triangles, whose range-triangle bits follow them.
    void setRangePoints(const std::uint32_t range[4]) { std::copy(range, range + 4, m_tin.m_rangePoints); }

    // False, nothing installed, when an index of the read records lies outside its array.
    bool commit()
    {
        // Comes first, because the steps below follow the indices of the new records.
        if (!indicesInBounds()) return false;
        VelkSurfaceTinImp& t = m_tin;
        // The store belongs to the TIN from here on, so records() must not be used after a commit.
        t.m_records = std::move(m_records);
        VelkSurfaceTinFile& r = *t.m_records;
        // The stream has no separate list of hidden triangles; the bits are derived from the flag
        // in each record.
        t.m_deletedTriangles = VelkBitArray();
        for (std::uint32_t i = 0; i < r.triangleCount(); ++i)
            t.m_deletedTriangles.set(i, (r.triangle(i)->m_flags & VelkSurfaceTinTriangle::kDeleted) != 0);
        t.setRangePoints(t.m_rangePoints[0], t.m_rangePoints[1], t.m_rangePoints[2], t.m_rangePoints[3], true);
        // Removed points reuse m_owner as their list link, and freed triangles reuse
        // m_neighbors[0].
        t.m_removedPointHead = rebuildList(
            r.pointCount(),
            [&](std::uint32_t i) { return (r.point(i)->m_flags & VelkSurfaceTinPoint::kRemovedMask) != 0; },
            [&](std::uint32_t i) -> std::uint32_t& { return r.point(i)->m_owner; }, t.m_removedPointCount);
        t.m_freedTriangleHead = rebuildList(
            r.triangleCount(),
            [&](std::uint32_t i) { return (r.triangle(i)->m_flags & VelkSurfaceTinTriangle::kNotInNetwork) != 0; },
            [&](std::uint32_t i) -> std::uint32_t& { return r.triangle(i)->m_neighbors[0]; }, t.m_freedTriangleCount);
        // The remembered triangle, the start index, the edit lists and the retained borders belong
        // to the replaced records; an index kept from them could name a different record now.
        t.rememberFoundTriangle(kNoIndex);
        t.m_startIndex.drop();
        t.m_editedPoints.clear();
        t.m_editedTriangles.clear();
        t.m_savedEditedPoints.clear();
        t.m_savedEditedTriangles.clear();
        t.m_retainedBorders.clear();
        m_committed = true;
        return true;
    }

private:
    // Beyond the array bounds, the network may name only network records: a network triangle's
    // vertices are live points, its neighbours and a live point's owner are network triangles.
    // Navigation reads those links without further checks (a removed point's owner links the
    // removed-point list, a freed triangle's vertices are unset).
    bool indicesInBounds()
    {
        VelkSurfaceTinFile& r = *m_records;
        const std::uint32_t n = r.pointCount(), t = r.triangleCount();
        const std::uint32_t* range = m_tin.m_rangePoints;
        // Range points are all set or all absent: 0, 1, 2, 3 passes when there are at least four
        // points, while 0, 1, 2 with one kNoIndex does not.
        const bool noRange = std::all_of(range, range + 4, [](std::uint32_t p) { return p == kNoIndex; });
        if (!noRange && !std::all_of(range, range + 4, [n](std::uint32_t p) { return p < n; })) return false;
        const auto pointOrNone = [n](std::uint32_t p) { return p == kNoIndex || p < n; };
        const auto removed = [&r](std::uint32_t p) {
            return (r.point(p)->m_flags & VelkSurfaceTinPoint::kRemovedMask) != 0;
        };
        // The bound is tested before the record is read; the vertex test below depends on the same
        // order.
        const auto networkOrNone = [&r, t](std::uint32_t k) {
            return k == kNoIndex || (k < t && (r.triangle(k)->m_flags & VelkSurfaceTinTriangle::kNotInNetwork) == 0);
        };
        for (std::uint32_t i = 0; i < n; ++i)
            if (!(removed(i) ? pointOrNone(r.point(i)->m_owner) : networkOrNone(r.point(i)->m_owner))) return false;
        for (std::uint32_t i = 0; i < t; ++i) {
            const VelkSurfaceTinTriangle& tri = *r.triangle(i);
            const bool inNetwork = (tri.m_flags & VelkSurfaceTinTriangle::kNotInNetwork) == 0;
            for (const std::uint32_t v : tri.m_points)
                if (inNetwork ? v >= n || removed(v) : !pointOrNone(v)) return false;
            for (const std::uint32_t k : tri.m_neighbors)
                if (inNetwork ? !networkOrNone(k) : !(k == kNoIndex || k < t)) return false;
        }
        return true;
    }

    VelkSurfaceTinImp& m_tin;
    std::unique_ptr<VelkSurfaceTinFile> m_records;
    std::uint32_t m_savedRangePoints[4];
    VelkBitArray m_savedDeleted;
    VelkBitArray m_savedRangeTriangles;
    bool m_committed = false;
};

bool VelkSurfaceTinImp::writeTin(VelkStreamWriteUIntCallback writeUInt, VelkStreamWriteBytesCallback writeBytes,
                                 void* user)
{
    const auto u32 = [&](std::uint32_t value) { return writeUInt(value, user) == true; };
    char magic[5];
    std::memcpy(magic, kMagic, sizeof magic);
    if (writeBytes(magic, 5, user) != true || !u32(m_records->pointCount())) return false;
    for (const std::uint32_t r : m_rangePoints)
        if (!u32(r)) return false;
    ChunkWriter chunks{writeBytes, user};
    if (!m_records->enumRawPointChunks(writeChunk, &chunks) || !u32(m_records->triangleCount())) return false;
    if (!m_records->enumRawTriangleChunks(writeChunk, &chunks)) return false;
    // From version 701 on, readTin expects a count of trailing records after the triangles; none
    // are written.
    return u32(0);
}

bool VelkSurfaceTinImp::readTin(VelkStreamReadUIntCallback readUInt, VelkStreamReadBytesCallback readBytes, void* user,
                                short version)
{
    VelkSurfaceRes res;
    const StreamIn in{readUInt, readBytes, user};
    // Checked before the transaction opens, so a wrong marker returns before the TIN is touched.
    // Streams below version 661 begin with the point count.
    if (version >= 661) {
        char magic[5];
        if (!in.bytes(magic, 5) || std::memcmp(magic, kMagic, 5) != 0) return false;
    }
    VelkTinReadTransaction read(*this);
    VelkSurfaceTinFile& records = read.records();
    std::uint32_t pointCount = 0, range[4];
    if (!in.count(pointCount)) return false;
    for (std::uint32_t& r : range)
        if (!in.u32(r)) return false;
    read.setRangePoints(range);
    if (!readRecordChunks<VelkSurfaceTinPoint>(
            in, pointCount, kTextPoints, pointCount / kChunkRecords,
            [&](const VelkSurfaceTinPoint* chunk, std::uint32_t n) { records.appendPoints(chunk, n); }))
        return false;

    std::uint32_t triangleCount = 0;
    if (!in.count(triangleCount)) return false;
    if (!readRecordChunks<VelkSurfaceTinTriangle>(in, triangleCount, kTextTriangles, triangleCount / kChunkRecords,
                                                  [&](VelkSurfaceTinTriangle* chunk, std::uint32_t n) {
                                                      // Below version 701 the m_data bytes of the record
                                                      // are not taken over; the field is set to kNoIndex
                                                      // whatever they held.
                                                      if (version < 701)
                                                          for (std::uint32_t k = 0; k < n; ++k)
                                                              chunk[k].m_data = kNoIndex;
                                                      records.appendTriangles(chunk, n);
                                                  }))
        return false;

    if (version >= 701) {
        // The trailing records are read and dropped, but a stream that breaks off within them
        // still fails the whole read.
        std::uint32_t trailing = 0;
        if (!in.count(trailing)) return false;
        if (!readRecordChunks<VelkSurfaceTinTriangle>(in, trailing, kTextTrailing, trailing / kChunkRecords,
                                                      [](const VelkSurfaceTinTriangle*, std::uint32_t) {}))
            return false;
    }
    return read.commit();
}

// The stream holds a block count, then the typed point blocks, then the triangles. Points are
// gathered by type first, since the final index of a point depends on how many points of other
// types are placed before it.
bool VelkSurfaceTinImp::readTypedBlockTin(VelkStreamReadUIntCallback readUInt, VelkStreamReadBytesCallback readBytes,
                                          void* user)
{
    VelkSurfaceRes res;
    const StreamIn in{readUInt, readBytes, user};
    // One array per point type 1, 2, 4 and 8; a later block of a type overwrites from position 0.
    std::vector<VelkSurfaceTinPoint> byType[4];
    const auto slotOf = [](std::uint32_t type) { return type == 1 ? 0 : type == 2 ? 1 : type == 4 ? 2 : 3; };

    std::uint32_t blocks = 0;
    if (!in.u32(blocks)) return false;
    for (std::uint32_t b = 0; b < blocks; ++b) {
        std::uint32_t type = 0, n = 0;
        if (!in.u32(type)) return false;
        if (type != 1 && type != 2 && type != 4 && type != 8) continue;
        if (!in.count(n)) return false;
        std::vector<VelkSurfaceTinPoint>& points = byType[slotOf(type)];
        // Restarts with each block: a second block of 3 points over 5 stored ones replaces
        // positions 0 to 2 and leaves 3 and 4.
        std::uint32_t next = 0;
        if (!readRecordChunks<VelkSurfaceTinPoint>(
                in, n, kTextPoints, n, [&](VelkSurfaceTinPoint* chunk, std::uint32_t got) {
                    for (std::uint32_t k = 0; k < got; ++k, ++next) {
                        // The block's type replaces the type bits in the record. Types 1, 2, 4 and
                        // 8 are stored as 1, 2, 3 and 4: for 4, countr_zero gives 2, and adding 1
                        // makes 3.
                        chunk[k].m_flags = (chunk[k].m_flags & ~VelkSurfaceTinPoint::kTypeMask) |
                                           (static_cast<std::uint32_t>(std::countr_zero(type)) + 1)
                                               << VelkSurfaceTinPoint::kTypeShift;
                        if (next < points.size())
                            points[next] = chunk[k];
                        else
                            points.push_back(chunk[k]);
                    }
                }))
            return false;
    }

    // Opened only now, so a failure in the point blocks returns without having touched the TIN.
    VelkTinReadTransaction read(*this);
    VelkSurfaceTinFile& records = read.records();
    {
        std::uint32_t total = 0;
        for (const auto& points : byType) total += static_cast<std::uint32_t>(points.size());
        ChunkTask task(kTextMovePoints, total);
        // The points go in by type in the order 2, 8, 4, 1. The triangles read below name points
        // by their position in this sequence, so changing it would attach them to the wrong
        // vertices.
        for (const int slot : {1, 3, 2, 0})
            for (const VelkSurfaceTinPoint& p : byType[slot]) {
                task.tick();
                records.appendPoints(&p, 1);
            }
    }
    // The type-1 block holds the range points; without four of them the TIN has none.
    const std::uint32_t firstRange = records.pointCount() - static_cast<std::uint32_t>(byType[0].size());
    // The type-1 points were appended last: with 10 others and 4 of type 1, firstRange is 14 - 4 =
    // 10 and the range points are 10 to 13. Of more than four, the first four are used.
    if (byType[0].size() >= 4) {
        const std::uint32_t range[4] = {firstRange, firstRange + 1, firstRange + 2, firstRange + 3};
        read.setRangePoints(range);
    }

    std::uint32_t triangleCount = 0;
    if (!in.count(triangleCount)) return false;
    if (!readRecordChunks<VelkSurfaceTinTriangle>(in, triangleCount, kTextTriangles, triangleCount,
                                                  [&](VelkSurfaceTinTriangle* chunk, std::uint32_t n) {
                                                      for (std::uint32_t k = 0; k < n; ++k) chunk[k].m_data = kNoIndex;
                                                      records.appendTriangles(chunk, n);
                                                  }))
        return false;
    if (!read.commit()) return false;
    // Works on the installed records, so it has to follow the commit.
    renumberFile();
    return true;
}

bool VelkSurfaceTinImp::readMMSFile(const VelkSurfaceFilename& path, short version)
{
    auto manager = std::make_unique<VelkSurfaceFileManager>(path, false);
    bool result = false;
    if (manager->openForRead()) {
        manager->setPosition(0);
        VelkSurfaceFileManager* user = manager.get();
        // The callbacks get the address of user, a pointer to the manager pointer, so user has to
        // stay alive during the whole read.
        result = readTin(fileReadUIntCallback, fileReadBytesCallback, &user, version);
    }
    // The result is not used: the return value tells only whether the stream was read.
    validate(nullptr);
    manager->close();
    return result;
}

VelkSurfaceFilename VelkSurfaceTinImp::writeMMSFile(const VelkSurfaceFilename& path)
{
    auto manager = std::make_unique<VelkSurfaceFileManager>(path, false);
    if (!manager->openForWrite()) return VelkSurfaceFilename();
    manager->setPosition(0);
    // The name comes from the manager and is handed back only when both writing and closing
    // succeed; otherwise the caller gets an empty one.
    const VelkSurfaceFilename written = manager->path();
    VelkSurfaceFileManager* user = manager.get();
    const bool ok = writeTin(fileWriteUIntCallback, fileWriteBytesCallback, &user);
    // The close stands first in the condition so that it also runs after a failed write.
    return manager->close() && ok ? written : VelkSurfaceFilename();
}

bool VelkSurfaceTinImp::CreateFromPtsTri(const wchar_t* path)
{
    const VelkSurfaceFilename base = VelkHostPath::absoluteFile(VelkSurfaceFilename(path));
    if (base.empty()) return false;
    VelkTinReadTransaction read(*this);
    VelkSurfaceTinFile& records = read.records();
    // A missing or unreadable ".tda" is no failure: the TIN then has no triangle data.
    if (!records.triangleDataArray().loadFromFile(base + L".tda")) records.triangleDataArray().setCount(0);
    if (!records.pointArray().loadFromFile(base + L".pnt") || !records.triangleArray().loadFromFile(base + L".tri"))
        return false;
    // The files fill the arrays directly, so the counts are brought into line before the commit,
    // which walks the records by count.
    records.syncCountsWithArrays();

    if (!read.commit()) return false;

    // The first four range-typed points become the range points; with fewer the TIN has none.
    std::uint32_t range[4];
    // The commit ran without range points, which its index check allows. These files carry no list
    // of them, so they are found by point type afterwards.
    std::uint32_t found = 0;
    for (std::uint32_t i = 0; i < m_records->pointCount() && found < 4; ++i)
        if (VelkSurfaceTinFile::pointTypeOf(*m_records->point(i)) == VelkSurfacePoint::kRangePoint) range[found++] = i;
    if (found == 4) {
        sortRangePoints(range);
        setRangePoints(range[0], range[1], range[2], range[3], true);
    }
    return true;
}

bool VelkSurfaceTinImp::writeRawRecordFiles(const VelkSurfaceFilename& hostPath)
{
    // Without a file name the three files would be hidden files named by their suffix alone.
    const VelkSurfaceFilename path = VelkHostPath::absoluteFile(hostPath);
    if (path.empty()) return false;
    // Written only when there is triangle data; CreateFromPtsTri takes a missing file as no data.
    if (m_records->triangleDataCount() > 0 && !m_records->triangleDataArray().saveToFile(path + L".tda")) return false;
    // The first failure ends the chain, so the triangles are not written when the points could not
    // be.
    return m_records->pointArray().saveToFile(path + L".pnt") && m_records->triangleArray().saveToFile(path + L".tri");
}
