#include "VelkAnalysisFormatNumber.h"

#include <locale.h>
#include <wchar.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <locale>
#include <sstream>

#include "VelkSurfaceRes.h"
#include "platform/utility/VelkResString.h"

namespace {

constexpr unsigned kDefaultFormatNameId = 1033;
constexpr const wchar_t* kDefaultFormatSample = L".000001";
// "_" stands for the decimal separator, "-" for the thousands separator.
constexpr const wchar_t* kFormatTemplates[] = {L"_000001", L"_00001",  L"_0001",    L"_001", L"_01",
                                               L"_1",      L"1",       L"10",       L"100",  L"1-000",
                                               L"10-000",  L"100-000", L"1-000-000"};

// Rounding is done in 128-bit integers: exact for every whole number of magnitude below 1e38, where
// 10^n and the sums below still fit (the largest is under 1.5e38 < 2^127).
using Wide = __int128;
constexpr double kExactLimit = 1e38;
constexpr int kLargestExactPower = 38;

Wide powerOfTen(int n)
{
    Wide p = 1;
    for (int k = 0; k < n; ++k) p *= 10;
    return p;
}

Wide floorDivide(Wide a, Wide b)
{
    const Wide q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// v to the nearest multiple of 10^n (units for n < 1), halves upwards on both sides of 0; false
// for values that are not finite or too large to round exactly.
bool roundToPowerOfTen(double v, int n, Wide& out)
{
    if (!std::isfinite(v)) return false;
    const double whole = std::floor(v + 0.5);
    if (!(std::fabs(whole) < kExactLimit)) return false;
    const auto r = static_cast<Wide>(whole);
    if (n < 1) {
        out = r;
    } else if (n > kLargestExactPower) {
        out = 0; // |r| lies far below half of 10^n
    } else {
        const Wide p = powerOfTen(n);
        out = floorDivide(r + p / 2, p) * p;
    }
    return true;
}

int saturateToInt(Wide v)
{
    if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

std::wstring wideIntegerText(Wide v)
{
    if (v == 0) return L"0";
    const bool negative = v < 0;
    if (negative) v = -v;
    std::wstring digits;
    for (; v > 0; v /= 10) digits.insert(digits.begin(), static_cast<wchar_t>(L'0' + static_cast<int>(v % 10)));
    return negative ? L"-" + digits : digits;
}

// The stream's fixed notation in the classic locale; precision < 0 keeps the default of six.
std::wstring fixedText(double v, int precision)
{
    std::wostringstream out;
    out.imbue(std::locale::classic());
    out << std::fixed;
    if (precision >= 0) out.precision(precision);
    out << v;
    return out.str();
}

bool isDecimalDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

// Half a unit of the format: 0.5 x 0.1^precision for decimals, 5 x 10^(precision - 1) for whole
// formats (in doubles, exact up to 5e22 and far beyond any 32-bit product), 0 for precision 0.
double halfUnit(int precision, bool isDecimal)
{
    double half = 0.0;
    if (isDecimal) {
        half = 0.5;
        for (int k = 0; k < precision; ++k) half *= 0.1;
    } else if (precision > 0) {
        half = 5.0;
        for (int k = 1; k < precision; ++k) half *= 10.0;
    }
    return half;
}

} // namespace

VelkAnalysisFormatNumber::VelkAnalysisFormatNumber()
{
    GetLocaleFormatting(m_decimalSeparator, m_thousandsSeparator);
    VelkSurfaceRes resources;
    VelkResString name;
    name.loadString(kDefaultFormatNameId);
    m_defaultFormat = name.text();
}

int VelkAnalysisFormatNumber::RoundInt(double v)
{
    if (std::isnan(v)) return 0;
    const double whole = std::floor(v + 0.5);
    if (whole >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (whole <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(whole);
}

int VelkAnalysisFormatNumber::RoundWhole(double v, int n)
{
    if (std::isnan(v)) return 0;
    Wide rounded = 0;
    if (!roundToPowerOfTen(v, n, rounded))
        return v > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
    return saturateToInt(rounded);
}

std::wstring VelkAnalysisFormatNumber::RoundNearestNth(double v, bool decimals, int n)
{
    if (decimals) return fixedText(v, std::max(n, 0));
    Wide rounded = 0;
    if (roundToPowerOfTen(v, n, rounded)) return wideIntegerText(rounded);
    return fixedText(v, 0); // nan, inf, or a whole number beyond the exact range
}

void VelkAnalysisFormatNumber::GetLocaleFormatting(std::wstring& decimalSeparator, std::wstring& thousandsSeparator)
{
    decimalSeparator = L".";
    thousandsSeparator = L",";
}

void VelkAnalysisFormatNumber::AddThousandsSeparators(std::wstring& text, const std::wstring& separator,
                                                      const std::wstring& decimalSeparator)
{
    if (text.find(separator) != std::wstring::npos) return; // also for an empty separator
    const std::size_t start = !text.empty() && (text[0] == L'-' || text[0] == L'+') ? 1 : 0;
    std::size_t end = text.find(decimalSeparator);
    if (end == std::wstring::npos) end = text.size();
    if (end <= start || end - start <= 3) return;
    const std::size_t digits = end - start, head = digits % 3;
    std::wstring out = text.substr(0, start);
    if (head != 0) out += text.substr(start, head) + separator;
    for (std::size_t k = start + head; k < end; ++k) {
        out += text[k];
        if ((k + 1 - start - head) % 3 == 0 && k + 1 < end) out += separator;
    }
    out += text.substr(end);
    text.swap(out);
}

void VelkAnalysisFormatNumber::AddThousandsSeparators(std::wstring& text) const
{
    AddThousandsSeparators(text, m_thousandsSeparator, m_decimalSeparator);
}

void VelkAnalysisFormatNumber::RemoveThousandsSeparators(std::wstring& text, const std::wstring& separator)
{
    if (separator.empty()) return;
    // Each search starts where an occurrence made by the last removal could begin.
    for (std::size_t pos = text.find(separator); pos != std::wstring::npos;) {
        text.erase(pos, separator.size());
        pos = text.find(separator, pos >= separator.size() - 1 ? pos - (separator.size() - 1) : 0);
    }
}

void VelkAnalysisFormatNumber::RemoveThousandsSeparators(std::wstring& text) const
{
    RemoveThousandsSeparators(text, m_thousandsSeparator);
}

int VelkAnalysisFormatNumber::DeterminePrecision(const std::wstring& format, const std::wstring& decimalSeparator,
                                                 bool& isDecimal)
{
    const std::size_t at = format.find(decimalSeparator);
    if (at != std::wstring::npos) {
        isDecimal = true;
        return static_cast<int>(format.size() - at - 1);
    }
    isDecimal = false;
    if (format.empty()) return -1;
    int digits = 0;
    for (const wchar_t c : format) digits += isDecimalDigit(c) ? 1 : 0;
    return digits - 1;
}

std::wstring VelkAnalysisFormatNumber::FormatNum(double v, const std::wstring& format, bool separators,
                                                 bool roundUp) const
{
    std::wstring text;
    if (format.empty()) {
        text = fixedText(v, -1);
    } else {
        const std::wstring& working = format == m_defaultFormat ? std::wstring(kDefaultFormatSample) : format;
        bool isDecimal = false;
        const int precision = DeterminePrecision(working, m_decimalSeparator, isDecimal);
        if (roundUp) v += halfUnit(precision, isDecimal);
        text = RoundNearestNth(v, isDecimal, precision);
    }
    if (separators) AddThousandsSeparators(text);
    return text;
}

void VelkAnalysisFormatNumber::BuildFormatList()
{
    if (!m_formats.empty()) return;
    m_formats.push_back(m_defaultFormat);
    for (const wchar_t* pattern : kFormatTemplates) {
        const std::wstring sample(pattern);
        if (sample[0] == L'_') {
            m_formats.push_back(m_decimalSeparator + sample.substr(1));
            continue;
        }
        std::wstring entry;
        for (const wchar_t c : sample) entry += c == L'-' ? m_thousandsSeparator : std::wstring(1, c);
        m_formats.push_back(entry);
    }
}

void VelkAnalysisFormatNumber::MakeFormatList(std::vector<std::wstring>& out)
{
    BuildFormatList();
    out = m_formats;
}

std::wstring VelkAnalysisFormatNumber::PickDefaultFormat(const std::wstring& current, double magnitude, double second)
{
    BuildFormatList();
    if (!(magnitude >= 0.0) || !(second >= 0.0)) return m_formats[0];
    std::size_t currentIndex = 0;
    for (std::size_t k = 0; k < m_formats.size() && currentIndex == 0; ++k)
        if (m_formats[k] == current) currentIndex = k;
    // The entry index that keeps enough decimals for the magnitude: 1 (.000001) to 6 (.1), 7 (1).
    std::size_t level = 7;
    if (magnitude == 0.0)
        level = 6;
    else if (magnitude < 1e-5)
        level = 1;
    else if (magnitude < 1e-4)
        level = 2;
    else if (magnitude < 1e-3)
        level = 3;
    else if (magnitude < 0.01)
        level = 4;
    else if (magnitude < 0.1)
        level = 5;
    else if (magnitude < 1.0)
        level = 6;
    const std::size_t pick = std::min(level, currentIndex != 0 ? currentIndex : std::size_t{7});
    if (pick >= m_formats.size() || (pick == 7 && currentIndex == 0)) return m_formats[0];
    return m_formats[pick];
}

bool VelkAnalysisFormatNumber::IsNumber(const std::wstring& text, const std::wstring& thousandsSeparator,
                                        const std::wstring& decimalSeparator)
{
    // Wide characters are whole characters: every piece is one character long.
    bool seenDecimal = false;
    int digits = 0;
    for (const wchar_t c : text) {
        const std::wstring piece(1, c);
        if (piece == thousandsSeparator) {
            if (seenDecimal) return false;
            continue;
        }
        if (piece == decimalSeparator) {
            if (seenDecimal) return false;
            seenDecimal = true;
            continue;
        }
        if (!isDecimalDigit(c)) return false;
        ++digits;
    }
    return digits > 0;
}

bool VelkAnalysisFormatNumber::IsNumber(const std::wstring& text) const
{
    return IsNumber(text, m_thousandsSeparator, m_decimalSeparator);
}

double VelkAnalysisFormatNumber::StringToNumber(const std::wstring& text) const
{
    std::wstring plain = text;
    RemoveThousandsSeparators(plain);
    // The C runtime's reading (leading spaces, a sign, an exponent; 0 when nothing is read) in the
    // classic locale, whatever locale the host has set.
    static const locale_t classic = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return wcstod_l(plain.c_str(), nullptr, classic);
}
