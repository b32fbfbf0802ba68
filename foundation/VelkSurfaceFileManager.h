#pragma once

#include <cstdint>

#include "foundation/VelkFileManagerBase.h"

// A file manager with a sequential position. A path that names a file is used as it is, a
// relative one joined to the current folder at construction; a path that names no file (ending in
// a separator) is kept as given, so that every open fails; an empty path becomes a new temporary
// file at once.
class VelkSurfaceFileManager : public VelkIndexedFileIO::VelkFileManagerBase {
public:
    VelkSurfaceFileManager(const VelkSurfaceFilename& path, bool deleteOnClose);
    ~VelkSurfaceFileManager() override;

    // Reads size bytes at the position; the position advances by size whatever the result.
    bool readBytes(void* buffer, std::uint32_t size);
    // Appends size bytes; at position 0 the file is first cut to length 0, so writes from a fresh
    // position replace the contents. The position advances by size whatever the result.
    bool writeBytes(const void* data, std::uint32_t size);

    std::uint64_t position() const { return m_position; }
    void setPosition(std::uint64_t position) { m_position = position; }

private:
    std::uint64_t m_position = 0;
};
