/*
 * Registers itself as the debugger sink on construction and appends each text handed to its
 * callback to one string; the sink holds this object's address, so it is not copyable and its
 * destructor clears the sink.
 */
#pragma once

#include <string>

#include "platform/utility/VelkDebuggerPrintf.h"

// Collects what the library prints to the debugger while it lives.
class VelkDebuggerCapture {
public:
    VelkDebuggerCapture() { VelkSetDebuggerSink(&VelkDebuggerCapture::append, this); }
    ~VelkDebuggerCapture() { VelkSetDebuggerSink(nullptr, nullptr); }
    VelkDebuggerCapture(const VelkDebuggerCapture&) = delete;
    VelkDebuggerCapture& operator=(const VelkDebuggerCapture&) = delete;
    const std::wstring& text() const { return m_text; }

private:
    static void append(const wchar_t* text, void* user) { static_cast<VelkDebuggerCapture*>(user)->m_text += text; }
    std::wstring m_text;
};
