#include "platform/os/VelkOsClock.h"

#include <chrono>

namespace VelkOs {
namespace {

// Read during static initialisation, so that clock() counts from the start of the process.
const std::chrono::steady_clock::time_point kProcessStart = std::chrono::steady_clock::now();

} // namespace

std::uint32_t tickCount()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

std::int32_t clock()
{
    const auto elapsed = std::chrono::steady_clock::now() - kProcessStart;
    return static_cast<std::int32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

} // namespace VelkOs
