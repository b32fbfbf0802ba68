#pragma once

#include <cstdint>

// The host's stream callbacks of the surface streams. Each moves one whole item (a little-endian
// u32, or size bytes) and returns true when it did; the user data is handed on unchanged.
using VelkStreamWriteUIntCallback = bool (*)(unsigned int value, void* userData);
using VelkStreamWriteBytesCallback = bool (*)(void* data, std::int32_t size, void* userData);
using VelkStreamReadUIntCallback = bool (*)(unsigned int* value, void* userData);
using VelkStreamReadBytesCallback = bool (*)(void* data, std::int32_t size, void* userData);

// The grid stream's further callbacks: a double as its 8 bytes, an int as its 4 bytes.
using VelkStreamWriteDoubleCallback = bool (*)(double value, void* userData);
using VelkStreamWriteIntCallback = bool (*)(int value, void* userData);
using VelkStreamReadDoubleCallback = bool (*)(double* value, void* userData);
using VelkStreamReadIntCallback = bool (*)(int* value, void* userData);
