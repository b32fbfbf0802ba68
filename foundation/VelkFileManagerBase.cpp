/*
 * Keeps records in a file through one buffered stream that reading and writing share. Writing
 * opens the file on demand and appends, while reading seeks to an offset handed out earlier.
 * Closing goes through closeStream, which also applies delete-on-close, so reopening and
 * destruction follow the same path.
 */
#include "foundation/VelkFileManagerBase.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <sys/types.h>
#include <unistd.h>

#include "platform/os/VelkOsFiles.h"

namespace VelkIndexedFileIO {

namespace {

// The file-mode letters for temporary, sequential and random access only tune caching on the
// designed platform; delete-on-close is done by close() itself.
std::FILE* openByName(const VelkSurfaceFilename& path, const char* mode)
{
    return std::fopen(VelkSurfaceFilename::ToUtf8(path).c_str(), mode);
}

bool seekTo(std::FILE* stream, std::uint64_t offset)
{
    return fseeko(stream, static_cast<off_t>(offset), SEEK_SET) == 0;
}

} // namespace

VelkFileManagerBase::~VelkFileManagerBase()
{
    // Not close(): a virtual call from here would no longer reach a derived class.
    closeStream();
}

bool VelkFileManagerBase::openForWrite()
{
    if (m_path.empty()) m_path = VelkSurfaceFilename::TempFileName(m_prefix);
    if (m_path.empty()) return false;
    closeStream();
    m_stream = openByName(m_path, "wb+");
    return m_stream != nullptr;
}

bool VelkFileManagerBase::isOpen()
{
    return !m_path.empty() && m_stream;
}

void VelkFileManagerBase::reset()
{
    close();
    m_path.clear();
}

bool VelkFileManagerBase::openForRead()
{
    if (m_path.empty()) return false;
    closeStream();
    // Only a regular file: a FIFO or a device would block or never end.
    m_stream = VelkOs::openRegularFileForRead(VelkSurfaceFilename::ToUtf8(m_path), "rb");
    return m_stream != nullptr;
}

bool VelkFileManagerBase::close()
{
    return closeStream();
}

bool VelkFileManagerBase::closeStream()
{
    if (!m_stream) return m_deleteOnClose ? removeFileByName() : true;
    const bool closed = std::fclose(m_stream) == 0;
    // The stream is unusable after fclose even when that reports failure.
    m_stream = nullptr;
    // Removal comes first in the expression so that it happens even if closing failed.
    if (m_deleteOnClose) return removeFileByName() && closed;
    return closed;
}

void VelkFileManagerBase::remove()
{
    // Returns with the stream still open; the file goes when close() runs.
    if (m_deleteOnClose) return;
    close();
    removeFileByName();
}

bool VelkFileManagerBase::removeFileByName() const
{
    return !m_path.empty() && std::remove(VelkSurfaceFilename::ToUtf8(m_path).c_str()) == 0;
}

bool VelkFileManagerBase::truncateToEmpty()
{
    // Flushed first, or buffered bytes could reach the file after the cut.
    if (!m_stream || std::fflush(m_stream) != 0) return false;
    return ftruncate(fileno(m_stream), 0) == 0 && seekTo(m_stream, 0);
}

bool VelkFileManagerBase::readRecord(std::uint64_t& offset, void* buffer, std::uint32_t size)
{
    if (!m_stream || !seekTo(m_stream, offset)) return false;
    std::uint32_t count = size;
    if (m_lengthPrefixed) {
        std::uint32_t stored;
        if (std::fread(&stored, sizeof stored, 1, m_stream) != 1) return false;
        // With size 64, a stored length of 100 reads 64 bytes and one of 20 reads 20, leaving the
        // rest of buffer untouched.
        count = std::min(stored, size);
    }
    if (count == 0) return true;
    return std::fread(buffer, 1, count, m_stream) == count;
}

bool VelkFileManagerBase::writeRecord(std::uint64_t& offset, const void* data, std::uint64_t size)
{
    if (!data) return true;
    // Opening truncates, so a write after close() starts the file at path over.
    if ((m_path.empty() || !m_stream) && !openForWrite()) return false;
    // Reads move the shared position, so each append seeks the end again. Two prefixed records of
    // 10 bytes in an empty file start at 0 and 14.
    if (fseeko(m_stream, 0, SEEK_END) != 0) return false;
    const off_t end = ftello(m_stream);
    if (end < 0) return false;
    offset = static_cast<std::uint64_t>(end);
    if (m_lengthPrefixed) {
        const auto length = static_cast<std::uint32_t>(size);
        if (std::fwrite(&length, sizeof length, 1, m_stream) != 1) return false;
    }
    // An empty record still has its offset and, if enabled, its prefix.
    if (size == 0) return true;
    return std::fwrite(data, 1, size, m_stream) == size;
}

} // namespace VelkIndexedFileIO
