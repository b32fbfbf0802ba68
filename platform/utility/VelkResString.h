#pragma once

#include <string>

#include "VelkSurfaceExport.h"

// A wide text, loaded by numeric identifier from the current resource module or given directly.
//
// A resource module is a shared library (a dlopen handle) that exports the C function named by
// kResourceLookupSymbol: it returns the text of an identifier, or null when it has none. The current module is
// process-wide and starts null (no module: every load fails); VelkSurfaceRes switches it for a scope.
class VELK_EXPORT VelkResString {
public:
    using ResourceHandle = void*;
    using LookupFunction = const wchar_t* (*)(unsigned id);
    static constexpr const char* kResourceLookupSymbol = "VelkSurfaceResString";

    VelkResString() = default;
    VelkResString(const wchar_t* text); // null gives an empty text
    ~VelkResString() = default;
    VelkResString(const VelkResString&) = default;
    VelkResString(VelkResString&&) noexcept = default;
    VelkResString& operator=(const VelkResString&) = default;
    VelkResString& operator=(VelkResString&&) noexcept = default;

    // Replaces the text with that of the identifier in the current resource module; false and an empty
    // text when there is no module or the module has no such text.
    bool loadString(unsigned id);

    // Loads the identifier's text and uses it as a wide printf-style format for the arguments (%s takes a
    // wide string, %c a wide character, numbers in the classic "C" locale); false and an empty text when
    // the text cannot be loaded or formatted. Pass a VelkResString argument as (const wchar_t*).
    bool format(unsigned id, ...);

    operator const wchar_t*() const { return m_text.c_str(); }
    const std::wstring& text() const { return m_text; }

    static ResourceHandle getResourceHandle();
    static void setResourceHandle(ResourceHandle module);

private:
    std::wstring m_text;
};
