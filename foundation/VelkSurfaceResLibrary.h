#pragma once

// The engine's resource library (libVelkSurfaceRes.so), loaded from the folder of the engine itself when the
// process starts and released at exit.
class VelkSurfaceResLibrary {
public:
    VelkSurfaceResLibrary() = delete;

    // The library's module handle, or null when it is missing or already released.
    static void* handle();
};
