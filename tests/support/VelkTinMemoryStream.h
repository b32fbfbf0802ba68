/*
 * Keeps integers and raw bytes in one growing buffer; writes append at the end and reads advance a
 * separate position, so a stream just written can be read from the start without rewinding.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

// A byte stream in memory behind the surface stream callbacks; the user data is the stream.
struct VelkTinMemoryStream {
    std::vector<unsigned char> bytes;
    std::size_t position = 0;

    static bool writeUInt(unsigned int value, void* user)
    {
        auto& s = *static_cast<VelkTinMemoryStream*>(user);
        // Lowest byte first on every host: 0x01020304 is stored as 04 03 02 01, the order readUInt
        // puts together again.
        for (int k = 0; k < 4; ++k) s.bytes.push_back(static_cast<unsigned char>(value >> (8 * k)));
        return true;
    }
    static bool writeBytes(void* data, std::int32_t size, void* user)
    {
        auto& s = *static_cast<VelkTinMemoryStream*>(user);
        const auto* p = static_cast<const unsigned char*>(data);
        s.bytes.insert(s.bytes.end(), p, p + size);
        return true;
    }
    static bool readUInt(unsigned int* value, void* user)
    {
        unsigned char b[4];
        if (!readBytes(b, 4, user)) return false;
        *value = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<unsigned int>(b[3]) << 24);
        return true;
    }
    static bool readBytes(void* data, std::int32_t size, void* user)
    {
        auto& s = *static_cast<VelkTinMemoryStream*>(user);
        // The sign is tested before the cast, which would turn -1 into a huge size; a short read
        // copies nothing and leaves the position alone.
        if (size < 0 || s.bytes.size() - s.position < static_cast<std::size_t>(size)) return false;
        std::memcpy(data, s.bytes.data() + s.position, static_cast<std::size_t>(size));
        s.position += static_cast<std::size_t>(size);
        return true;
    }
};
