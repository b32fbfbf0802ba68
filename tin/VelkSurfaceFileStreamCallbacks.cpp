/*
 * Connects function callbacks that carry opaque user data to a file manager's sequential reads and
 * writes. Each call resolves the manager through managerOf, then moves raw bytes or one unsigned
 * integer. Integers travel as four bytes, lowest first, so the stream does not depend on the
 * host's byte order.
 */
#include "tin/VelkSurfaceFileStreamCallbacks.h"

#include "foundation/VelkSurfaceFileManager.h"

namespace {

VelkSurfaceFileManager* managerOf(void* userData)
{
    return userData ? *static_cast<VelkSurfaceFileManager**>(userData) : nullptr;
}

} // namespace

bool fileWriteUIntCallback(unsigned int value, void* userData)
{
    VelkSurfaceFileManager* manager = managerOf(userData);
    // The value 0x01020304 goes out as 04 03 02 01, the order fileReadUIntCallback puts back
    // together.
    const unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                    static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    return manager && manager->writeBytes(bytes, 4);
}

bool fileWriteBytesCallback(void* data, std::int32_t size, void* userData)
{
    VelkSurfaceFileManager* manager = managerOf(userData);
    return manager && manager->writeBytes(data, static_cast<std::uint32_t>(size));
}

bool fileReadUIntCallback(unsigned int* value, void* userData)
{
    VelkSurfaceFileManager* manager = managerOf(userData);
    unsigned char bytes[4];
    // On a failed read *value keeps what the caller had in it.
    if (!manager || !manager->readBytes(bytes, 4)) return false;
    *value = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<unsigned int>(bytes[3]) << 24);
    return true;
}

bool fileReadBytesCallback(void* data, std::int32_t size, void* userData)
{
    VelkSurfaceFileManager* manager = managerOf(userData);
    return manager && manager->readBytes(data, static_cast<std::uint32_t>(size));
}
