/*
 * Stores a surface's points, triangles and triangle data as plain records in three growing arrays,
 * with a separate count for each. Bulk appends make room first, write the records, and raise the
 * count last, returning the index of the first new record. Appended triangles also update bits
 * that the owner keeps about them. The enumerations go through the arrays chunk by chunk and hand
 * out indices, coordinates or raw memory until a callback returns false.
 */
#include "tin/VelkSurfaceTinFile.h"

#include <cstring>
#include <utility>

#include "VelkSurfacePoint.h"
#include "tin/VelkSurfaceTinImp.h"

namespace {

constexpr std::uint64_t kChunkBytes = 0x10000;
// With chunks of 65536 bytes this comes to 8 MiB for each array of a surface.
constexpr int kReservedChunks = 128;
// Appends from this many records on are made resident in one go (half a megabyte of records).
constexpr std::uint64_t kPrefaultRecords = 16384;

void copyArray(const VelkManagedRecordArray& from, VelkManagedRecordArray& to)
{
    to.setCount(0);
    // An empty source leaves the target empty and skips the copy.
    if (from.count() == 0) return;
    to.setCount(from.count());
    // One memcpy is enough because the records lie in one contiguous run and both arrays were set
    // up with the same record size.
    std::memcpy(to.data(), from.data(), from.count() * from.recordSize());
}

struct RawChunkWalk {
    VelkSurfaceTinFile::ChunkCallback callback;
    void* user;
};

bool forwardRawChunk(const VelkRecordChunk& chunk, void* user)
{
    const auto* walk = static_cast<RawChunkWalk*>(user);
    // chunk.first counts records, so it is scaled to bytes here: record 100 at 32 bytes each
    // starts at byte 3200.
    const unsigned char* first = chunk.array->data() + chunk.first * chunk.recordSize;
    return walk->callback(first, static_cast<std::uint32_t>(chunk.first), static_cast<std::uint32_t>(chunk.count),
                          walk->user);
}

template <typename Visit>
bool walkPointChunks(const VelkManagedRecordArray& points, std::uint32_t typeMask, bool inNetworkOnly, Visit visit)
{
    // The lambda below captures nothing and gets its context through the user pointer, so the
    // filter and the visitor travel in this struct. It lives on the stack, which is enough because
    // the walk ends before the function returns.
    struct Walk {
        std::uint32_t typeMask;
        bool inNetworkOnly;
        Visit& visit;
    } walk{typeMask, inNetworkOnly, visit};
    return points.enumChunks(
        [](const VelkRecordChunk& chunk, void* user) {
            auto& w = *static_cast<Walk*>(user);
            const auto* records = reinterpret_cast<const VelkSurfaceTinPoint*>(chunk.array->data()) + chunk.first;
            for (std::uint64_t k = 0; k < chunk.count; ++k) {
                const VelkSurfaceTinPoint& p = records[k];
                // The type is tested as a bit mask, so a point whose type is 0 is skipped whatever
                // the mask.
                if ((VelkSurfaceTinFile::pointTypeOf(p) & w.typeMask) == 0) continue;
                // A point counts as in the network when it has an owner triangle and none of its
                // removed flags is set.
                if (w.inNetworkOnly && (p.m_owner == kNoIndex || (p.m_flags & VelkSurfaceTinPoint::kRemovedMask)))
                    continue;
                // The visitor gets the index in the whole array, not the position in the chunk.
                if (!w.visit(static_cast<std::uint32_t>(chunk.first + k), p)) return false;
            }
            return true;
        },
        &walk);
}

// Makes room for n records after first in one step, so that each append below is a plain write.
void extendForAppend(VelkManagedRecordArray& array, std::uint32_t first, std::uint64_t n)
{
    // Added in 64 bits, so that a large n cannot wrap the sum before it is compared.
    const std::uint64_t count = std::uint64_t{first} + n;
    // The array only grows here; room left from earlier is used again.
    if (array.count() < count) array.setCount(count);
    // A large append writes fresh memory whole: one request makes it resident instead of a page
    // fault per page.
    if (n >= kPrefaultRecords) array.prefaultForWriting(first, n);
}

} // namespace

VelkSurfaceTinFile::VelkSurfaceTinFile(VelkSurfaceTinImp* owner, Use use) : m_owner(owner)
{
    // Points lie in input order, so the triangulation reads them at random; triangles are mostly
    // read near the newest ones and do better with small pages, which are cheaper to clear.
    m_points.setReadAtRandom(use == Use::kSurface);
    // A scratch store starts with a single chunk for points and for triangles and grows from
    // there.
    const int chunks = use == Use::kSurface ? kReservedChunks : 1;
    m_points.init(sizeof(VelkSurfaceTinPoint), kChunkBytes, chunks);
    m_triangles.init(sizeof(VelkSurfaceTinTriangle), kChunkBytes, chunks);
    // No fill attaches triangle data: a scratch store takes room for it only when asked.
    m_triangleData.init(sizeof(VelkTinTriangleData), kChunkBytes, use == Use::kSurface ? kReservedChunks : 0);
}

VelkSurfaceTinFile::~VelkSurfaceTinFile()
{
    m_triangleData.release();
    m_triangles.release();
    m_points.release();
}

// Copies the records and counts but leaves m_owner as it is, so the bits kept by the other store's
// owner do not come along.
VelkSurfaceTinFile& VelkSurfaceTinFile::operator=(const VelkSurfaceTinFile& other)
{
    if (this == &other) return *this;
    copyArray(other.m_points, m_points);
    copyArray(other.m_triangles, m_triangles);
    copyArray(other.m_triangleData, m_triangleData);
    m_pointCount = other.m_pointCount;
    m_triangleCount = other.m_triangleCount;
    m_triangleDataCount = other.m_triangleDataCount;
    return *this;
}

// Exchanges records and counts without copying any record. Each store keeps its own owner, so bits
// the owners hold about triangles are not exchanged.
void VelkSurfaceTinFile::swapRecords(VelkSurfaceTinFile& other)
{
    if (this == &other) return;
    m_points.swap(other.m_points);
    m_triangles.swap(other.m_triangles);
    m_triangleData.swap(other.m_triangleData);
    std::swap(m_pointCount, other.m_pointCount);
    std::swap(m_triangleCount, other.m_triangleCount);
    std::swap(m_triangleDataCount, other.m_triangleDataCount);
}

// With n equal to 0 nothing is written and the current count is returned.
std::uint32_t VelkSurfaceTinFile::appendPoints(const VelkSurfaceTinPoint* records, std::uint64_t n)
{
    const std::uint32_t first = m_pointCount;
    extendForAppend(m_points, first, n);
    for (std::uint64_t k = 0; k < n; ++k) *point(static_cast<std::uint32_t>(first + k)) = records[k];
    m_pointCount = static_cast<std::uint32_t>(first + n);
    return first;
}

std::uint32_t VelkSurfaceTinFile::appendPointCopies(const VelkSurfaceTinPoint& record, std::uint64_t n)
{
    const std::uint32_t first = m_pointCount;
    extendForAppend(m_points, first, n);
    for (std::uint64_t k = 0; k < n; ++k) *point(static_cast<std::uint32_t>(first + k)) = record;
    m_pointCount = static_cast<std::uint32_t>(first + n);
    return first;
}

std::uint32_t VelkSurfaceTinFile::appendTriangles(const VelkSurfaceTinTriangle* records, std::uint64_t n)
{
    const std::uint32_t first = m_triangleCount;
    extendForAppend(m_triangles, first, n);
    for (std::uint64_t k = 0; k < n; ++k) {
        const auto index = static_cast<std::uint32_t>(first + k);
        *triangle(index) = records[k];
        // The records may differ, so the owner's bits are set one triangle at a time, with the
        // deleted state mirrored.
        noteAppendedTriangle(index, records[k], true);
    }
    m_triangleCount = static_cast<std::uint32_t>(first + n);
    return first;
}

std::uint32_t VelkSurfaceTinFile::appendTriangleCopies(const VelkSurfaceTinTriangle& record, std::uint64_t n,
                                                       bool mirrorDeleted)
{
    const std::uint32_t first = m_triangleCount;
    extendForAppend(m_triangles, first, n);
    for (std::uint64_t k = 0; k < n; ++k) *triangle(static_cast<std::uint32_t>(first + k)) = record;
    // All copies share one record, so the owner sets the bits of the whole range in a single call.
    m_owner->setBitsOfCopies(first, n, record, mirrorDeleted);
    m_triangleCount = static_cast<std::uint32_t>(first + n);
    return first;
}

std::uint32_t VelkSurfaceTinFile::appendTriangleData(const VelkTinTriangleData& record)
{
    // The old count is the new record's index: the first record appended to an empty store gets 0.
    const std::uint32_t index = m_triangleDataCount++;
    *triangleData(index) = record;
    return index;
}

void VelkSurfaceTinFile::noteAppendedTriangle(std::uint32_t index, const VelkSurfaceTinTriangle& record,
                                              bool mirrorDeleted)
{
    // Without mirrorDeleted the owner's deleted bit for this index stays as it was; the range bit
    // is updated either way.
    if (mirrorDeleted) m_owner->setDeletedBit(index, (record.m_flags & VelkSurfaceTinTriangle::kDeleted) != 0);
    m_owner->updateRangeTriangleBit(index, record);
}

void VelkSurfaceTinFile::emptyPoints()
{
    m_points.setCount(0);
    m_pointCount = 0;
}

// Both the array's count and the store's own count go to zero, so the next append starts at index
// 0. The owner's bits are not touched here.
void VelkSurfaceTinFile::emptyTriangles()
{
    m_triangles.setCount(0);
    m_triangleCount = 0;
}

std::uint32_t VelkSurfaceTinFile::pointTypeOf(const VelkSurfaceTinPoint& point)
{
    VelkSurfacePoint word;
    // The flag word is decoded by VelkSurfacePoint, which keeps the layout of the type bits in one
    // place.
    word.setFlagWord(point.m_flags);
    return word.getPointType();
}

bool VelkSurfaceTinFile::enumPoints(IndexCallback callback, void* user, std::uint32_t typeMask,
                                    bool inNetworkOnly) const
{
    return walkPointChunks(m_points, typeMask, inNetworkOnly,
                           [&](std::uint32_t index, const VelkSurfaceTinPoint&) { return callback(index, user); });
}

bool VelkSurfaceTinFile::enumPointCoordinates(CoordinateCallback callback, void* user, std::uint32_t typeMask,
                                              bool inNetworkOnly) const
{
    return walkPointChunks(m_points, typeMask, inNetworkOnly, [&](std::uint32_t, const VelkSurfaceTinPoint& p) {
        // The callback gets the address of a temporary that lasts for this one call, so a caller
        // that needs the coordinates later must copy them.
        const KoGePoint3d copy(p.m_x, p.m_y, p.m_z);
        return callback(&copy, user);
    });
}

bool VelkSurfaceTinFile::enumTriangles(IndexCallback callback, void* user, bool includeNotInNetwork) const
{
    struct Walk {
        IndexCallback callback;
        void* user;
        bool includeNotInNetwork;
    } walk{callback, user, includeNotInNetwork};
    return m_triangles.enumChunks(
        [](const VelkRecordChunk& chunk, void* data) {
            const auto& w = *static_cast<Walk*>(data);
            const auto* records = reinterpret_cast<const VelkSurfaceTinTriangle*>(chunk.array->data()) + chunk.first;
            for (std::uint64_t k = 0; k < chunk.count; ++k) {
                // Only the not-in-network flag is tested, so a triangle marked deleted but without
                // that flag is still reported.
                if (!w.includeNotInNetwork && (records[k].m_flags & VelkSurfaceTinTriangle::kNotInNetwork)) continue;
                if (!w.callback(static_cast<std::uint32_t>(chunk.first + k), w.user)) return false;
            }
            return true;
        },
        &walk);
}

// Hands out whole runs of records with the index of the first and their number. Nothing is
// filtered, so removed points come along too.
bool VelkSurfaceTinFile::enumRawPointChunks(ChunkCallback callback, void* user) const
{
    RawChunkWalk walk{callback, user};
    return m_points.enumChunks(forwardRawChunk, &walk);
}

bool VelkSurfaceTinFile::enumRawTriangleChunks(ChunkCallback callback, void* user) const
{
    RawChunkWalk walk{callback, user};
    return m_triangles.enumChunks(forwardRawChunk, &walk);
}

bool VelkSurfaceTinFile::enumRawTriangleDataChunks(ChunkCallback callback, void* user) const
{
    RawChunkWalk walk{callback, user};
    return m_triangleData.enumChunks(forwardRawChunk, &walk);
}
