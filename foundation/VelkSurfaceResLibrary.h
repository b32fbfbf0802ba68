#pragma once

// The engine's resource library (libVelkSurfaceRes.so), opened from the folder of the engine itself when the
// process starts and released when the engine unloads (VelkSurfaceModule holds it).
class VelkSurfaceResLibrary {
public:
    VelkSurfaceResLibrary() = delete;

    // The library's module handle, or null when it is missing or already released.
    static void* handle();
    // Opens the library beside the engine; null when it is not there.
    static void* open();
    // Releases a handle that open gave (null does nothing); the current resource module is cleared first
    // when it is this library.
    static void close(void* handle);
};
