#pragma once

#include <cstdint>

// The stream callbacks over a file manager: the user data is the address of a variable that holds
// a VelkSurfaceFileManager*. Each is false, doing nothing, when that address is null or the
// variable holds no manager; otherwise it is the manager's sequential read or write.
bool fileWriteUIntCallback(unsigned int value, void* userData);
bool fileWriteBytesCallback(void* data, std::int32_t size, void* userData);
bool fileReadUIntCallback(unsigned int* value, void* userData);
bool fileReadBytesCallback(void* data, std::int32_t size, void* userData);
