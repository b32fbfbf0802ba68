/*
 * Estimates the memory the process can still take from Linux's /proc/meminfo and the cgroup
 * version 2 files, reading them afresh on each call. An override, held in one process-wide atomic,
 * bypasses the estimate altogether.
 */
#include "platform/lod/VelkLODUtils.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <limits>
#include <optional>

namespace {

// The largest 64-bit value marks "no override", which leaves zero usable as a forced amount.
constexpr std::uint64_t kNoOverride = std::numeric_limits<std::uint64_t>::max();
std::atomic<std::uint64_t> gOverride{kNoOverride};

// "MemAvailable:   123456 kB" of /proc/meminfo, in bytes.
std::optional<std::uint64_t> systemAvailableBytes()
{
    std::FILE* file = std::fopen("/proc/meminfo", "r");
    if (!file) return std::nullopt;
    std::optional<std::uint64_t> bytes;
    char line[256];
    while (std::fgets(line, sizeof line, file)) {
        unsigned long long kib = 0;
        // Lines with another label fail on the literal text and return 0, so the loop goes on to
        // the next line.
        if (std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1) {
            bytes = static_cast<std::uint64_t>(kib) * 1024u;
            break;
        }
    }
    std::fclose(file);
    return bytes;
}

// One number from a cgroup file; none for "max" or a missing file.
std::optional<std::uint64_t> readCgroupValue(const char* path)
{
    std::FILE* file = std::fopen(path, "r");
    if (!file) return std::nullopt;
    unsigned long long value = 0;
    // The text "max" fails the numeric conversion, so an unlimited cgroup ends up as no value.
    const bool read = std::fscanf(file, "%llu", &value) == 1;
    std::fclose(file);
    if (!read) return std::nullopt;
    return static_cast<std::uint64_t>(value);
}

// What the process's cgroup (version 2, as mounted for the process itself) still allows.
std::optional<std::uint64_t> cgroupRemainingBytes()
{
    const auto limit = readCgroupValue("/sys/fs/cgroup/memory.max");
    const auto used = readCgroupValue("/sys/fs/cgroup/memory.current");
    if (!limit || !used) return std::nullopt;
    // Usage can stand above the limit, for instance after the limit is lowered, and an unsigned
    // subtraction would then wrap to a huge number.
    return *limit > *used ? *limit - *used : 0;
}

} // namespace

std::uint64_t VelkLODUtils::maxAvailableMemory(std::uint64_t minimum, std::uint64_t reserve)
{
    const std::uint64_t forced = gOverride.load(std::memory_order_relaxed);
    if (forced != kNoOverride) return forced;
    // An unreadable meminfo counts as 0 bytes, and the cgroup can only lower that, so the caller
    // then gets minimum.
    std::uint64_t available = systemAvailableBytes().value_or(0);
    if (const auto remaining = cgroupRemainingBytes()) available = std::min(available, *remaining);
    // With 8 GiB available, 6 GiB left in the cgroup and a reserve of 1 GiB, the result is 5 GiB.
    // A reserve larger than what is left gives 0, not a wrapped value.
    available = available > reserve ? available - reserve : 0;
    return std::max(available, minimum);
}

void VelkLODUtils::setAvailableMemoryOverride(std::uint64_t bytes)
{
    // A request for the marker value itself is stored as one less; otherwise it would silently
    // clear the override.
    gOverride.store(bytes == kNoOverride ? kNoOverride - 1 : bytes, std::memory_order_relaxed);
}

void VelkLODUtils::clearAvailableMemoryOverride()
{
    gOverride.store(kNoOverride, std::memory_order_relaxed);
}
