/*
 * Formats diagnostics for one host-installed sink. Installing and printing share a lock, so a
 * replaced sink receives nothing more once the replacement returns.
 */
#include "platform/utility/VelkDebuggerPrintf.h"

#include <cstdarg>
#include <mutex>
#include <string>

#include "platform/utility/VelkWideFormat.h"

namespace {

struct DebuggerSinkSlot {
    std::mutex mutex;
    VelkDebuggerSink sink = nullptr;
    void* userData = nullptr;
};

DebuggerSinkSlot& sinkSlot()
{
    static DebuggerSinkSlot slot;
    return slot;
}

} // namespace

void VelkSetDebuggerSink(VelkDebuggerSink sink, void* userData)
{
    auto& slot = sinkSlot();
    const std::lock_guard lock(slot.mutex);
    slot.sink = sink;
    slot.userData = userData;
}

void VelkDebuggerPrintf(const wchar_t* format, ...)
{
    auto& slot = sinkSlot();
    const std::lock_guard lock(slot.mutex);
    // Tested before formatting, so that a diagnostic without a sink costs little.
    if (!slot.sink) return;
    std::wstring text;
    std::va_list args;
    va_start(args, format);
    const bool ok = VelkWideFormat::format(format, args, text);
    va_end(args);
    // A text that failed to format is dropped.
    if (ok) slot.sink(text.c_str(), slot.userData);
}
