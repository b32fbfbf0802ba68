/*
 * Keeps fixed-size records in one block that grows on demand and can be switched between writable
 * and read-only. init sets the record size that the address, growth and file arithmetic divides or
 * multiplies by, so it comes before anything that stores or loads records. Growth through at,
 * setCount or extendTo ends in reserve, which replaces the block and its capacity, while the count
 * is raised only afterwards. Files hold the bare records without a header, so loading relies on
 * the same record size as saving.
 */
#include "foundation/VelkManagedRecordArray.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "VelkSurfaceFilename.h"
#include "VelkSurfaceMemoryManager.h"
#include "platform/os/VelkOsFiles.h"
#include "platform/os/VelkOsVirtualMemory.h"

namespace {

// Capacities at or past this are refused, so that no index reaches 0xFFFFFFFF.
constexpr std::uint64_t kCapacityLimit = 0xFFFFFFE0;
// Up to this capacity growth doubles it; past it growth adds half.
constexpr std::uint64_t kDoublingLimit = 0x800000;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

FileHandle openFile(const wchar_t* path, const char* mode)
{
    if (!path || !*path) return nullptr;
    return FileHandle(std::fopen(VelkSurfaceFilename::ToUtf8(path).c_str(), mode));
}

// Restores read-only storage after a growth, whichever way the growth ends.
class ReadOnlyAgain {
public:
    explicit ReadOnlyAgain(VelkManagedRecordArray& array) : m_array(array) {}
    // Runs during a bad_alloc as well, and protects the block and capacity that the array has at
    // that moment, old or new.
    ~ReadOnlyAgain() { (void)m_array.setWriteEnabled(false); }
    ReadOnlyAgain(const ReadOnlyAgain&) = delete;
    ReadOnlyAgain& operator=(const ReadOnlyAgain&) = delete;

private:
    VelkManagedRecordArray& m_array;
};

} // namespace

void VelkManagedRecordArray::init(std::uint64_t recordSize, std::uint64_t chunkBytes, int initialChunks)
{
    release();
    m_recordSize = recordSize;
    // At least one record per chunk, because enumChunks steps by this value and would not advance
    // on 0. With 24-byte records, 100 chunk bytes give 4 records and 16 chunk bytes give 1.
    m_recordsPerChunk = std::max<std::uint64_t>(chunkBytes / recordSize, 1);
    if (initialChunks > 0) reserve(static_cast<std::uint64_t>(initialChunks) * m_recordsPerChunk);
}

void VelkManagedRecordArray::release()
{
    if (m_data) {
        if (!m_writable) (void)setWriteEnabled(true);
        VelkSurfaceMemoryManager::release(m_data);
    }
    m_data = nullptr;
    m_count = 0;
    m_capacity = 0;
    m_writable = true;
}

bool VelkManagedRecordArray::setWriteEnabled(bool enable)
{
    if (enable == m_writable) return true;
    // Without a block only the flag is kept; the first reserve then allocates writable storage and
    // protects it on the way out.
    if (!m_data) {
        m_writable = enable;
        return true;
    }
    const std::uint64_t bytes = m_capacity * m_recordSize;
    void* block = enable ? VelkSurfaceMemoryManager::enableWrite(m_data, bytes)
                         : VelkSurfaceMemoryManager::disableWrite(m_data, bytes);
    if (!block) return false;
    // The returned address replaces the old one, so record pointers should be fetched again after
    // a switch.
    m_data = static_cast<unsigned char*>(block);
    m_writable = enable;
    return true;
}

std::uint64_t VelkManagedRecordArray::grownCapacity(std::uint64_t capacity, std::uint64_t requested)
{
    // A capacity of 1000 asked for 1001 becomes 2000; 0x800000 becomes 0xC00000. From capacity 0
    // the request itself wins.
    const std::uint64_t grown = capacity < kDoublingLimit ? 2 * capacity : capacity + capacity / 2;
    return std::max(grown, requested);
}

void VelkManagedRecordArray::reserve(std::uint64_t records)
{
    if (records <= m_capacity) return;
    if (m_capacity >= kCapacityLimit) throw std::bad_alloc();
    const std::uint64_t wanted = grownCapacity(m_capacity, records);
    if (wanted >= kCapacityLimit) throw std::bad_alloc();

    // Read-only storage stays read-only across a growth.
    std::optional<ReadOnlyAgain> protectAgain;
    if (!m_writable) {
        // Must precede the allocation, since it may replace m_data and the old records are handed
        // over from there.
        if (!setWriteEnabled(true)) throw std::bad_alloc();
        protectAgain.emplace(*this);
    }
    const std::uint64_t bytesInUse = m_count * m_recordSize;
    std::uint64_t size = wanted * m_recordSize;
    void* block = VelkSurfaceMemoryManager::allocate(m_data, bytesInUse, size);
    // When the generous size cannot be had, the bare request is tried: 1001 records instead of
    // 2000 in the example of doubling from 1000.
    if (!block && records < wanted) {
        size = records * m_recordSize;
        block = VelkSurfaceMemoryManager::allocate(m_data, bytesInUse, size);
    }
    if (!block) throw std::bad_alloc();
    m_data = static_cast<unsigned char*>(block);
    if (m_readAtRandom) VelkOs::adviseLargePages(m_data, size);
    // The virtual strategy rounds up to its granularity, which can give more records than asked.
    m_capacity = std::min<std::uint64_t>(size / m_recordSize, 0xFFFFFFFF);
}

void VelkManagedRecordArray::prefaultForWriting(std::uint64_t first, std::uint64_t count)
{
    VelkOs::prefaultForWriting(m_data + first * m_recordSize, count * m_recordSize);
}

void VelkManagedRecordArray::extendTo(std::uint32_t index)
{
    // Widened before adding, so index 0xFFFFFFFF asks for 0x100000000 records and is refused
    // instead of wrapping to 0. The count changes last and stays as it was if reserve throws.
    reserve(std::uint64_t{index} + 1);
    m_count = std::uint64_t{index} + 1;
}

void VelkManagedRecordArray::setCount(std::uint64_t records)
{
    reserve(records);
    m_count = records;
}

bool VelkManagedRecordArray::saveToFile(const wchar_t* path) const
{
    FileHandle file = openFile(path, "wb");
    if (!file) return false;
    const std::size_t bytes = m_count * m_recordSize;
    // An empty array may have no block, so fwrite is skipped and an empty file results.
    const bool written = bytes == 0 || std::fwrite(m_data, 1, bytes, file.get()) == bytes;
    // Closing flushes the buffered tail, which can fail too.
    return std::fclose(file.release()) == 0 && written;
}

bool VelkManagedRecordArray::loadFromFile(const wchar_t* path)
{
    if (!path || !*path) return false;
    FileHandle file(VelkOs::openRegularFileForRead(VelkSurfaceFilename::ToUtf8(path), "rb"));
    if (!file) return false;
    struct stat info {};
    if (fstat(fileno(file.get()), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    // Whole records only: 100 bytes of 16-byte records give 6, and the last 4 bytes are left
    // unread.
    const std::uint64_t records = static_cast<std::uint64_t>(info.st_size) / m_recordSize;
    if (records >= kCapacityLimit) return false;

    // Read into new storage and swap only on success, so a failed load keeps the records.
    VelkManagedRecordArray loaded;
    loaded.m_recordSize = m_recordSize;
    loaded.m_recordsPerChunk = m_recordsPerChunk;
    loaded.reserve(records);
    const std::size_t bytes = records * m_recordSize;
    if (bytes > 0 && std::fread(loaded.m_data, 1, bytes, file.get()) != bytes) return false;
    loaded.m_count = records;
    // The old block leaves with the local array and is released by its destructor. The writable
    // flag moves too, so a read-only array is writable after a load.
    swap(loaded);
    return true;
}

bool VelkManagedRecordArray::enumChunks(ChunkCallback callback, void* user) const
{
    // Ten records at 4 per chunk give chunks starting at 0, 4 and 8 with 4, 4 and 2 records.
    for (std::uint64_t first = 0; first < m_count; first += m_recordsPerChunk) {
        const VelkRecordChunk chunk{this, m_recordSize, std::min(m_recordsPerChunk, m_count - first), first};
        if (!callback(chunk, user)) return false;
    }
    return true;
}

void VelkManagedRecordArray::swap(VelkManagedRecordArray& other)
{
    std::swap(m_data, other.m_data);
    std::swap(m_recordSize, other.m_recordSize);
    std::swap(m_recordsPerChunk, other.m_recordsPerChunk);
    std::swap(m_count, other.m_count);
    std::swap(m_capacity, other.m_capacity);
    std::swap(m_writable, other.m_writable);
}
