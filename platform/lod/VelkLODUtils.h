#pragma once

#include <cstdint>

#include "VelkSurfaceExport.h"

// Helpers of the level-of-detail library used by the engine.
class VELK_EXPORT VelkLODUtils {
public:
    VelkLODUtils() = delete;

    // The bytes this process can still take: the physical memory the system reports available, cut
    // to what the process's memory cgroup still allows, less reserve (bytes the caller keeps back for
    // the rest of the process); never less than minimum.
    static std::uint64_t maxAvailableMemory(std::uint64_t minimum, std::uint64_t reserve);

    // For tests: maxAvailableMemory returns bytes as they are (no minimum, no reserve) until the
    // override is cleared, so that a budget refusal can be forced on a small surface.
    static void setAvailableMemoryOverride(std::uint64_t bytes);
    static void clearAvailableMemoryOverride();
};
