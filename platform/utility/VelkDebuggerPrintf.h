#pragma once

#include "VelkSurfaceExport.h"

// Receives each formatted diagnostic text; it must not call VelkDebuggerPrintf or VelkSetDebuggerSink.
using VelkDebuggerSink = void (*)(const wchar_t* text, void* userData);

// Installs the host's sink for diagnostics (null removes it); with no sink, VelkDebuggerPrintf prints nothing.
VELK_EXPORT void VelkSetDebuggerSink(VelkDebuggerSink sink, void* userData);

// Formats a wide printf-style diagnostic (%s takes a wide string, %c a wide character, numbers in the classic
// "C" locale) and hands it to the installed sink. Safe to call from several threads; the sink calls are
// serialised.
VELK_EXPORT void VelkDebuggerPrintf(const wchar_t* format, ...);
