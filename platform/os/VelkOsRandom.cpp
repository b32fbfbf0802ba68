#include "platform/os/VelkOsRandom.h"

#include <atomic>

namespace VelkOs {
namespace {

// Unguarded by design (callers seed it before use), but atomic so that concurrent users disturb
// each other's sequence without a data race.
std::atomic<std::uint32_t> g_state{1};

} // namespace

void srand(std::uint32_t seed)
{
    g_state.store(seed, std::memory_order_relaxed);
}

std::int32_t rand()
{
    const std::uint32_t next = g_state.load(std::memory_order_relaxed) * 214013u + 2531011u;
    g_state.store(next, std::memory_order_relaxed);
    return static_cast<std::int32_t>((next >> 16) & 0x7FFFu);
}

} // namespace VelkOs
