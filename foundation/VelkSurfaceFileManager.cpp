/*
 * Turns sequential byte transfers into record calls on the base class, after settling at
 * construction which path the file has.
 */
#include "foundation/VelkSurfaceFileManager.h"

#include "foundation/VelkHostPath.h"

VelkSurfaceFileManager::VelkSurfaceFileManager(const VelkSurfaceFilename& path, bool deleteOnClose)
{
    setPrefix(kTempFilePrefix);
    setDeleteOnClose(deleteOnClose);
    setSequential(true);
    if (path.empty()) {
        setPath(VelkSurfaceFilename::TempFileName(kTempFilePrefix));
        return;
    }
    // A Linux host's relative path names a file in the current folder, not a temporary-name prefix.
    const VelkSurfaceFilename file = VelkHostPath::absoluteFile(path);
    setPath(file.empty() ? path : file);
}

VelkSurfaceFileManager::~VelkSurfaceFileManager() = default;

bool VelkSurfaceFileManager::readBytes(void* buffer, std::uint32_t size)
{
    // The read needs the old position, and m_position moves first.
    std::uint64_t offset = m_position;
    m_position += size;
    return readRecord(offset, buffer, size);
}

bool VelkSurfaceFileManager::writeBytes(const void* data, std::uint32_t size)
{
    // Taken before the position moves: a first write of 8 bytes truncates, while the next one
    // starts at position 8 and does not.
    const bool atStart = m_position == 0;
    m_position += size;
    if (stream() && atStart && !truncateToEmpty()) return false;
    std::uint64_t offset;
    return writeRecord(offset, data, size);
}
