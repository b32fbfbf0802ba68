#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "VelkSurfaceStreamCallbacks.h"

class VelkSurfaceFileManager;

// The write side of a grid stream: the host's three callbacks and their user data. Each item is
// true when its callback was and reported success; a null callback fails. A host's stream may frame
// every byte block; a file does not, so there consecutive blocks may go as one (joinBlocks).
class VelkGridStreamOut {
public:
    VelkGridStreamOut(VelkStreamWriteDoubleCallback writeDouble, VelkStreamWriteIntCallback writeInt,
                      VelkStreamWriteBytesCallback writeBytes, void* user, bool joinBlocks = false)
        : m_writeDouble(writeDouble), m_writeInt(writeInt), m_writeBytes(writeBytes), m_user(user),
          m_joinBlocks(joinBlocks)
    {
    }
    bool f64(double value) const { return m_writeDouble && m_writeDouble(value, m_user); }
    bool i32(std::int32_t value) const { return m_writeInt && m_writeInt(value, m_user); }
    // A block larger than the callback's size type cannot be written.
    bool bytes(const void* data, std::uint64_t size) const;
    // count blocks of size bytes each, lying one after another in memory.
    bool blocks(const void* data, std::uint64_t size, std::uint32_t count) const;

private:
    VelkStreamWriteDoubleCallback m_writeDouble;
    VelkStreamWriteIntCallback m_writeInt;
    VelkStreamWriteBytesCallback m_writeBytes;
    void* m_user;
    bool m_joinBlocks;
};

class VelkGridFileReader;

// The read side. From a file the reader also knows how many bytes are left, so that a count can be
// checked against the data before anything is allocated for it.
class VelkGridStreamIn {
public:
    VelkGridStreamIn(VelkStreamReadDoubleCallback readDouble, VelkStreamReadIntCallback readInt,
                     VelkStreamReadBytesCallback readBytes, void* user, const VelkGridFileReader* file = nullptr)
        : m_readDouble(readDouble), m_readInt(readInt), m_readBytes(readBytes), m_user(user), m_file(file)
    {
    }
    bool f64(double& value) const;
    bool i32(std::int32_t& value) const;
    bool bytes(void* data, std::uint64_t size) const;
    // count blocks of size bytes each, into memory one after another (from a file, in one read).
    bool blocks(void* data, std::uint64_t size, std::uint32_t count) const;
    // False when the stream is known to end before size more bytes.
    bool mayHold(std::uint64_t size) const;

private:
    VelkStreamReadDoubleCallback m_readDouble;
    VelkStreamReadIntCallback m_readInt;
    VelkStreamReadBytesCallback m_readBytes;
    void* m_user;
    const VelkGridFileReader* m_file;
};

// The file form's carriers over a file manager, buffered, so that the one-record blocks of a grid do
// not each reach the file; the bytes are those of the stream, 8 per double and 4 per int.
class VelkGridFileWriter {
public:
    explicit VelkGridFileWriter(VelkSurfaceFileManager& manager);
    static bool writeDouble(double value, void* self);
    static bool writeInt(int value, void* self);
    static bool writeBytes(void* data, std::int32_t size, void* self);
    // Writes what is buffered; false when any write failed.
    bool flush();

private:
    bool put(const void* data, std::size_t size);

    VelkSurfaceFileManager& m_manager;
    std::vector<unsigned char> m_buffer;
    bool m_failed = false;
};

class VelkGridFileReader {
public:
    // fileSize: the length of the file the manager reads, from position 0.
    VelkGridFileReader(VelkSurfaceFileManager& manager, std::uint64_t fileSize);
    static bool readDouble(double* value, void* self);
    static bool readInt(int* value, void* self);
    static bool readBytes(void* data, std::int32_t size, void* self);
    std::uint64_t bytesLeft() const { return m_unread + (m_end - m_next); }

private:
    bool take(void* data, std::size_t size);

    VelkSurfaceFileManager& m_manager;
    std::vector<unsigned char> m_buffer;
    std::size_t m_next = 0;
    std::size_t m_end = 0;
    std::uint64_t m_unread; // bytes of the file not yet in the buffer
};
