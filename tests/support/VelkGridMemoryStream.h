#pragma once

#include <cstring>

#include "support/VelkTinMemoryStream.h"

// A byte stream in memory behind the grid stream's callbacks: doubles and ints as their bytes,
// blocks as they are. The user data is the stream.
struct VelkGridMemoryStream : VelkTinMemoryStream {
    static bool writeDouble(double value, void* user) { return writeBytes(&value, sizeof value, user); }
    static bool writeInt(int value, void* user) { return writeBytes(&value, sizeof value, user); }
    static bool readDouble(double* value, void* user) { return readBytes(value, sizeof *value, user); }
    static bool readInt(int* value, void* user) { return readBytes(value, sizeof *value, user); }
};
