/*
 * Moves grid data as doubles, ints and byte blocks through host callbacks, and supplies callbacks
 * that carry the same items over a file manager. The user pointer handed to those static callbacks
 * must be the writer or reader object itself, since they cast it back. Both carriers go through a
 * buffer of 1 MiB, and a block of that size or more passes it by without changing the byte order.
 * A written file is complete after a final flush() that returned true.
 */
#include "grid/VelkSurfaceGridStream.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "foundation/VelkSurfaceFileManager.h"

namespace {

constexpr std::size_t kBufferBytes = std::size_t{1} << 20;
constexpr std::uint64_t kLargestBlock = std::numeric_limits<std::int32_t>::max();

} // namespace

bool VelkGridStreamOut::bytes(const void* data, std::uint64_t size) const
{
    // The callback takes a signed 32-bit size, so a block of 2147483648 bytes is refused before
    // the cast could turn it negative.
    return m_writeBytes && size <= kLargestBlock &&
           m_writeBytes(const_cast<void*>(data), static_cast<std::int32_t>(size), m_user);
}

bool VelkGridStreamOut::blocks(const void* data, std::uint64_t size, std::uint32_t count) const
{
    if (m_joinBlocks) return bytes(data, size * count);
    const auto* at = static_cast<const unsigned char*>(data);
    for (std::uint32_t k = 0; k < count; ++k, at += size)
        if (!bytes(at, size)) return false;
    return true;
}

bool VelkGridStreamIn::f64(double& value) const
{
    return m_readDouble && m_readDouble(&value, m_user);
}

bool VelkGridStreamIn::i32(std::int32_t& value) const
{
    int v = 0;
    // Reading into a local leaves value as it was when the callback fails.
    if (!m_readInt || !m_readInt(&v, m_user)) return false;
    value = v;
    return true;
}

bool VelkGridStreamIn::bytes(void* data, std::uint64_t size) const
{
    return m_readBytes && size <= kLargestBlock && m_readBytes(data, static_cast<std::int32_t>(size), m_user);
}

bool VelkGridStreamIn::blocks(void* data, std::uint64_t size, std::uint32_t count) const
{
    if (m_file) return bytes(data, size * count);
    auto* at = static_cast<unsigned char*>(data);
    for (std::uint32_t k = 0; k < count; ++k, at += size)
        if (!bytes(at, size)) return false;
    return true;
}

bool VelkGridStreamIn::mayHold(std::uint64_t size) const
{
    // Without a file the length is unknown, so the answer is true and the read itself has to
    // report the end.
    return !m_file || size <= m_file->bytesLeft();
}

// Writing.

VelkGridFileWriter::VelkGridFileWriter(VelkSurfaceFileManager& manager) : m_manager(manager)
{
    m_buffer.reserve(kBufferBytes);
}

bool VelkGridFileWriter::put(const void* data, std::size_t size)
{
    if (m_failed) return false;
    // Emptying the buffer first keeps the bytes in order. With 1048570 bytes buffered, an 8-byte
    // double would end at 1048578, past 1048576, so the buffer is written out and the double
    // starts the next one.
    if (m_buffer.size() + size > kBufferBytes && !flush()) return false;
    if (size >= kBufferBytes) {
        m_failed = !m_manager.writeBytes(data, static_cast<std::uint32_t>(size));
        return !m_failed;
    }
    const auto* bytes = static_cast<const unsigned char*>(data);
    m_buffer.insert(m_buffer.end(), bytes, bytes + size);
    return true;
}

// The failure flag is never reset, so after one failed write each later put() and flush() answers
// false.
bool VelkGridFileWriter::flush()
{
    if (!m_failed && !m_buffer.empty())
        m_failed = !m_manager.writeBytes(m_buffer.data(), static_cast<std::uint32_t>(m_buffer.size()));
    m_buffer.clear();
    return !m_failed;
}

bool VelkGridFileWriter::writeDouble(double value, void* self)
{
    return static_cast<VelkGridFileWriter*>(self)->put(&value, sizeof value);
}

bool VelkGridFileWriter::writeInt(int value, void* self)
{
    return static_cast<VelkGridFileWriter*>(self)->put(&value, sizeof value);
}

bool VelkGridFileWriter::writeBytes(void* data, std::int32_t size, void* self)
{
    return size >= 0 && static_cast<VelkGridFileWriter*>(self)->put(data, static_cast<std::size_t>(size));
}

// Reading.

VelkGridFileReader::VelkGridFileReader(VelkSurfaceFileManager& manager, std::uint64_t fileSize)
    : m_manager(manager), m_unread(fileSize)
{
    m_manager.setPosition(0);
}

bool VelkGridFileReader::take(void* data, std::size_t size)
{
    if (size > 0 && size <= m_end - m_next) {
        std::memcpy(data, m_buffer.data() + m_next, size);
        m_next += size;
        return true;
    }
    // Checked before anything is copied, so a request past the end of the file consumes nothing.
    if (size > bytesLeft()) return false;
    auto* out = static_cast<unsigned char*>(data);
    const std::size_t buffered = std::min(size, m_end - m_next);
    if (buffered > 0) std::memcpy(out, m_buffer.data() + m_next, buffered);
    m_next += buffered;
    out += buffered;
    size -= buffered;
    if (size == 0) return true;
    // A large block goes straight from the file; a small one refills the buffer first.
    if (size >= kBufferBytes) {
        m_unread -= size;
        return m_manager.readBytes(out, static_cast<std::uint32_t>(size));
    }
    const std::size_t fill = static_cast<std::size_t>(std::min<std::uint64_t>(kBufferBytes, m_unread));
    // The checks above leave fill no smaller than size, so one refill serves the rest of the
    // request.
    m_buffer.resize(fill);
    m_unread -= fill;
    m_next = 0;
    // m_end stays 0 until the read succeeds, so a failed read leaves no stale bytes to hand out.
    m_end = 0;
    if (!m_manager.readBytes(m_buffer.data(), static_cast<std::uint32_t>(fill))) return false;
    m_end = fill;
    std::memcpy(out, m_buffer.data(), size);
    m_next = size;
    return true;
}

bool VelkGridFileReader::readDouble(double* value, void* self)
{
    return static_cast<VelkGridFileReader*>(self)->take(value, sizeof *value);
}

bool VelkGridFileReader::readInt(int* value, void* self)
{
    return static_cast<VelkGridFileReader*>(self)->take(value, sizeof *value);
}

bool VelkGridFileReader::readBytes(void* data, std::int32_t size, void* self)
{
    return size >= 0 && static_cast<VelkGridFileReader*>(self)->take(data, static_cast<std::size_t>(size));
}
