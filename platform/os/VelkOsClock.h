#pragma once

#include <cstdint>

// Time as the engine reads it, from the steady clock (never from the wall clock, which can jump).
namespace VelkOs {

// Milliseconds since an arbitrary fixed point; wraps around after about 49.7 days.
std::uint32_t tickCount();

// Milliseconds since the process started (the runtime clock, 1000 ticks a second).
std::int32_t clock();
inline constexpr std::int32_t kClocksPerSecond = 1000;

} // namespace VelkOs
