#pragma once

#include <cstdint>
#include <cstdio>

#include "VelkSurfaceFilename.h"

namespace VelkIndexedFileIO {

// Owns one file name and one open stream. Records are appended at the end of the file, each with
// an optional u32 length in front, and found again by the offset writeRecord returns. Every
// operation reports failure by its result; nothing is thrown.
class VelkFileManagerBase {
public:
    VelkFileManagerBase() = default;
    VelkFileManagerBase(const VelkFileManagerBase&) = delete;
    VelkFileManagerBase& operator=(const VelkFileManagerBase&) = delete;
    // Closes the stream.
    virtual ~VelkFileManagerBase();

    // Creates or truncates the file, readable and writable; an empty path first becomes a new
    // temporary file named with the prefix. False when there is no path or the open fails.
    virtual bool openForWrite();
    virtual bool isOpen();
    // Closes, then forgets the path.
    virtual void reset();
    // Opens an existing file for reading only; false for an empty path or a missing file.
    virtual bool openForRead();
    // Closes the stream (and removes a delete-on-close file); false when closing failed.
    virtual bool close();
    // Closes and removes the file; a delete-on-close file goes away by closing.
    virtual void remove();

    // Reads the record at offset into buffer: with length prefixes min(stored length, size)
    // bytes, else size bytes. False without a stream or when not every byte could be read.
    bool readRecord(std::uint64_t& offset, void* buffer, std::uint32_t size);
    // Appends a record; offset receives where it starts. Null data writes nothing and is true.
    bool writeRecord(std::uint64_t& offset, const void* data, std::uint64_t size);

    const VelkSurfaceFilename& path() const { return m_path; }
    void setPath(const VelkSurfaceFilename& path) { m_path = path; }
    const VelkSurfaceFilename& prefix() const { return m_prefix; }
    void setPrefix(const VelkSurfaceFilename& prefix) { m_prefix = prefix; }
    bool deleteOnClose() const { return m_deleteOnClose; }
    void setDeleteOnClose(bool on) { m_deleteOnClose = on; }
    bool sequential() const { return m_sequential; }
    void setSequential(bool on) { m_sequential = on; }
    bool lengthPrefixed() const { return m_lengthPrefixed; }
    void setLengthPrefixed(bool on) { m_lengthPrefixed = on; }

protected:
    std::FILE* stream() const { return m_stream; }
    // Closes the stream as close() does, without what a derived close adds.
    bool closeStream();
    // Cuts the open file to length 0; false when the stream does not allow it.
    bool truncateToEmpty();

private:
    bool removeFileByName() const;

    VelkSurfaceFilename m_path;
    VelkSurfaceFilename m_prefix;
    std::FILE* m_stream = nullptr;
    bool m_deleteOnClose = false;
    bool m_sequential = false;
    bool m_lengthPrefixed = false;
};

} // namespace VelkIndexedFileIO
