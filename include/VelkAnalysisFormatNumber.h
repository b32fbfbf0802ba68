#pragma once

#include <string>
#include <vector>

#include "VelkSurfaceExport.h"

// Number texts for analysis legends. A display format is a sample text: ".01" keeps two decimals,
// "100" rounds to hundreds, "1,000" to thousands (the sample shows the thousands separator).
// Numbers are written and read in the classic "C" way; the separators are "," and ".".
class VELK_EXPORT VelkAnalysisFormatNumber {
public:
    // Separators "," and "."; the default format's name is the resource text 1033 (empty when the
    // resource library is missing).
    VelkAnalysisFormatNumber();
    VelkAnalysisFormatNumber(const VelkAnalysisFormatNumber&) = default;
    VelkAnalysisFormatNumber(VelkAnalysisFormatNumber&&) noexcept = default;
    VelkAnalysisFormatNumber& operator=(const VelkAnalysisFormatNumber&) = default;
    VelkAnalysisFormatNumber& operator=(VelkAnalysisFormatNumber&&) noexcept = default;
    ~VelkAnalysisFormatNumber() = default;

    // floor(v + 0.5), saturated to the int range; 0 for NaN.
    static int RoundInt(double v);
    // v rounded to the nearest multiple of 10^n (n < 1 rounds to units), halves upwards, for
    // negative values too; saturated to the int range, 0 for NaN.
    static int RoundWhole(double v, int n);
    // v with n decimals, or (decimals false) rounded to a multiple of 10^n, as text. Exact for any
    // finite value below 1e38; larger values, NaN and infinities are written as they are.
    static std::wstring RoundNearestNth(double v, bool decimals, int n);
    // Always "." and ","; no locale is read.
    static void GetLocaleFormatting(std::wstring& decimalSeparator, std::wstring& thousandsSeparator);

    // Groups the digits before the decimal separator by threes; a leading sign stays in front. A text
    // that already holds the separator is left as it is.
    static void AddThousandsSeparators(std::wstring& text, const std::wstring& separator,
                                       const std::wstring& decimalSeparator);
    void AddThousandsSeparators(std::wstring& text) const;
    // Removes every occurrence of the separator; an empty separator leaves the text unchanged.
    static void RemoveThousandsSeparators(std::wstring& text, const std::wstring& separator);
    void RemoveThousandsSeparators(std::wstring& text) const;

    // With the decimal separator in the format: the number of characters after it (isDecimal true).
    // Otherwise the number of digits less one (isDecimal false), -1 for an empty format.
    static int DeterminePrecision(const std::wstring& format, const std::wstring& decimalSeparator, bool& isDecimal);
    // v written by the format (the default format's name formats like ".000001"; the empty format
    // writes six decimals). roundUp adds half a unit first, so that the nearest rounding becomes
    // rounding up, except for whole formats of precision 0 such as "1", which stay nearest.
    std::wstring FormatNum(double v, const std::wstring& format, bool separators, bool roundUp) const;

    // out becomes the format list: the default format's name, then .000001 to .1, 1, 10, 100 and
    // 1,000 to 1,000,000 (with the object's separators).
    void MakeFormatList(std::vector<std::wstring>& out);
    // An entry of the format list for data of the given magnitude that never keeps fewer decimals
    // than the current format; entry 0 when magnitude or second is negative or not a number.
    std::wstring PickDefaultFormat(const std::wstring& current, double magnitude, double second);

    // Digits with thousands separators (none after the decimal separator) and at most one decimal
    // separator, at least one digit; no signs, spaces or exponents.
    static bool IsNumber(const std::wstring& text, const std::wstring& thousandsSeparator,
                         const std::wstring& decimalSeparator);
    bool IsNumber(const std::wstring& text) const;
    // The text without thousands separators, read as far as it is a number; 0 when nothing can be read.
    double StringToNumber(const std::wstring& text) const;

private:
    void BuildFormatList();

    std::wstring m_thousandsSeparator;
    std::wstring m_decimalSeparator;
    std::wstring m_defaultFormat;
    std::vector<std::wstring> m_formats; // built on first use
};
