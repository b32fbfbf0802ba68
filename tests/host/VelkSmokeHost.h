#pragma once

#include <cstddef>

// The number of exports whose address keepEveryExport took.
extern std::size_t g_exportCount;
// Takes every address; the result only keeps them from being optimised away.
std::size_t keepEveryExport();
