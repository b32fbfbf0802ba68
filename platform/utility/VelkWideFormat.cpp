#include "platform/utility/VelkWideFormat.h"

#include <clocale>
#include <cwchar>
#include <locale.h>
#include <vector>

namespace {

// The longest text a format may produce; past it the C library's output is taken as a failure.
constexpr std::size_t kMaxFormattedLength = 1u << 20;

bool isFlagOrWidth(wchar_t c)
{
    return c == L'-' || c == L'+' || c == L' ' || c == L'#' || c == L'\'' || c == L'*' || c == L'.' || c == L'$' ||
           (c >= L'0' && c <= L'9');
}

bool isLengthModifier(wchar_t c)
{
    return c == L'h' || c == L'l' || c == L'L' || c == L'q' || c == L'j' || c == L'z' || c == L'Z' || c == L't';
}

// The classic "C" locale, made once and kept for the process; uselocale applies it to one thread only.
locale_t classicLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

class ClassicLocaleScope {
public:
    ClassicLocaleScope() : m_previous(classicLocale() ? uselocale(classicLocale()) : nullptr) {}
    ~ClassicLocaleScope()
    {
        if (m_previous) uselocale(m_previous);
    }
    ClassicLocaleScope(const ClassicLocaleScope&) = delete;
    ClassicLocaleScope& operator=(const ClassicLocaleScope&) = delete;

private:
    locale_t m_previous;
};

} // namespace

std::wstring VelkWideFormat::translate(const wchar_t* format)
{
    std::wstring out;
    if (!format) return out;
    for (const wchar_t* p = format; *p;) {
        out += *p;
        if (*p++ != L'%') continue;
        if (*p == L'%') {
            out += *p++;
            continue;
        }
        while (*p && isFlagOrWidth(*p)) out += *p++;
        const bool hasLength = *p && isLengthModifier(*p);
        while (*p && isLengthModifier(*p)) out += *p++;
        if ((*p == L's' || *p == L'c') && !hasLength) out += L'l';
        if (*p) out += *p++;
    }
    return out;
}

bool VelkWideFormat::format(const wchar_t* format, std::va_list args, std::wstring& text)
{
    text.clear();
    if (!format) return false;
    const std::wstring translated = translate(format);
    const ClassicLocaleScope classic;
    // vswprintf reports a too-small buffer only as a failure, so the buffer grows until the text fits.
    std::vector<wchar_t> buffer(256);
    while (true) {
        std::va_list attempt;
        va_copy(attempt, args);
        const int written = std::vswprintf(buffer.data(), buffer.size(), translated.c_str(), attempt);
        va_end(attempt);
        if (written >= 0) {
            text.assign(buffer.data(), static_cast<std::size_t>(written));
            return true;
        }
        if (buffer.size() >= kMaxFormattedLength) return false;
        buffer.resize(buffer.size() * 2);
    }
}
