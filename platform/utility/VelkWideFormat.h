#pragma once

#include <cstdarg>
#include <string>

// The formatting layer of the utility library. The engine writes its wide formats the way its designed
// platform reads them: %s and %c without a length modifier take a wide string and a wide character. The
// formats are translated to %ls and %lc before they reach the C library, and numbers are always formatted in
// the classic "C" locale, whatever locale the host has set.
class VelkWideFormat {
public:
    VelkWideFormat() = delete;

    // The format with %s and %c (no length modifier) turned into %ls and %lc; every other text unchanged.
    static std::wstring translate(const wchar_t* format);

    // The formatted text; false when the format is null or the C library rejects it (text left empty).
    static bool format(const wchar_t* format, std::va_list args, std::wstring& text);
};
