/*
 * Checks how VelkAnalysisFormatNumber writes and reads numbers. A format is a sample text such as
 * .01 or 1,000 that shows the unit to round to, and the tests follow it from its precision through
 * rounding to the finished text with separators. The tables lean on the edges: negative halves,
 * values beyond the int range, NaN and infinity, and texts that are not numbers.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "VelkAnalysisFormatNumber.h"

namespace {

// One call of FormatNum and its text; roundUp asks for the next unit above instead of the nearest.
struct FormatCase {
    const char* name;
    double value;
    const wchar_t* format;
    bool separators;
    bool roundUp;
    const wchar_t* want;
};
// Rounding up takes the whole units below and adds one: 1234.5678 has 12 hundreds and gives 1300,
// 1200 itself also gives 1300, and -1234 lies above -13 hundreds and gives -1200. The nearest unit
// of a half goes towards plus infinity, so -1250 gives -1200. The large values have more units or
// digits than a 32-bit integer can hold.
const FormatCase kFormatCases[] = {
    {"two decimals", 1234.5678, L".01", false, false, L"1234.57"},
    {"two decimals with separators", 1234.5678, L".01", true, false, L"1,234.57"},
    {"hundreds", 1234.5678, L"100", false, false, L"1200"},
    {"hundreds rounded up", 1234.5678, L"100", false, true, L"1300"},
    {"a unit boundary moves up one unit", 1200.0, L"100", false, true, L"1300"},
    {"precision 0 stays nearest when rounding up", 3.2, L"1", false, true, L"3"},
    {"the default format's name writes six decimals", 2.5, L"Default", false, false, L"2.500000"},
    {"the empty format writes six decimals", 1234.5, L"", true, false, L"1,234.500000"},
    {"thousands", 1234567.0, L"1,000", true, false, L"1,235,000"},
    {"negative hundreds round like positives", -1234.0, L"100", false, false, L"-1200"},
    {"negative hundreds rounded up", -1234.0, L"100", false, true, L"-1200"},
    {"negative halves go up", -1250.0, L"100", false, false, L"-1200"},
    {"negative with separators: the sign stays in front", -1234567.891, L".1", true, false, L"-1,234,567.9"},
    {"negative whole with separators", -123456.0, L"1", true, false, L"-123,456"},
    {"beyond 2^31 in units", 3000000000.4, L"1", true, false, L"3,000,000,000"},
    {"beyond 2^31 rounded up", 4294967296.0, L"1,000", false, true, L"4294968000"},
    {"below -2^31", -5000000000.0, L"1,000", false, false, L"-5000000000"},
    {"an 11-digit format", 12345678901.2, L"10,000,000,000", false, false, L"10000000000"},
    {"an 11-digit format rounded up", 12345678901.2, L"10,000,000,000", false, true, L"20000000000"},
    {"a 13-digit format", 3.7e12, L"1,000,000,000,000", true, false, L"4,000,000,000,000"},
    {"NaN stays no number", NAN, L"1", false, false, L"nan"},
    {"infinity stays no number", INFINITY, L"100", false, true, L"inf"},
};

TEST(AnalysisFormatNumber, FormatsByTheSampleText)
{
    const VelkAnalysisFormatNumber formatter;
    for (const FormatCase& c : kFormatCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(formatter.FormatNum(c.value, c.format, c.separators, c.roundUp), c.want);
    }
}

TEST(AnalysisFormatNumber, RoundingToIntegersSaturatesAndRoundsNegativesLikePositives)
{
    // n is the number of digits before the point to round away: 1234.4 with n = 2 gives 1200.
    struct WholeCase {
        double value;
        int n;
        int want;
    };
    // A negative n works like 0. The limit applies to the rounded result: 7e9 with n = 10 rounds
    // to 1e10 and becomes INT_MAX, while 5 with n = 12 rounds to 0. NaN gives 0.
    const WholeCase wholeCases[] = {
        {1234.4, 2, 1200},       {1250.0, 2, 1300}, {-1234.0, 2, -1200}, {-1250.0, 2, -1200}, {-1251.0, 2, -1300},
        {-49.0, 2, 0},           {7.6, 0, 8},       {7.6, -3, 8},        {1e12, 2, INT_MAX},  {-1e12, 2, INT_MIN},
        {7e9, 10, INT_MAX},      {5.0, 12, 0},      {4e9, 9, INT_MAX},   {NAN, 2, 0},         {INFINITY, 3, INT_MAX},
        {-INFINITY, 1, INT_MIN},
    };
    for (const WholeCase& c : wholeCases)
        EXPECT_EQ(VelkAnalysisFormatNumber::RoundWhole(c.value, c.n), c.want) << c.value << " " << c.n;

    // Halves go up, so 2.5 gives 3 and -2.5 gives -2. 2147483646.6 reaches INT_MAX by rounding
    // alone, one step before the limit has to act.
    const std::pair<double, int> intCases[] = {
        {2.5, 3},         {-2.5, -2}, {2147483646.6, INT_MAX}, {-2147483648.4, INT_MIN}, {1e10, INT_MAX},
        {-1e10, INT_MIN}, {NAN, 0},   {INFINITY, INT_MAX},
    };
    for (const auto& [value, want] : intCases) EXPECT_EQ(VelkAnalysisFormatNumber::RoundInt(value), want) << value;
    // A negative value that rounds to zero must lose its sign. 1.25 is exact in binary, so it is a
    // true tie; here it goes to the even digit, unlike the halves in RoundInt.
    EXPECT_EQ(VelkAnalysisFormatNumber::RoundNearestNth(-0.4, false, 0), L"0");
    EXPECT_EQ(VelkAnalysisFormatNumber::RoundNearestNth(1.25, true, 1), L"1.2");
}

TEST(AnalysisFormatNumber, SeparatorsAndPrecision)
{
    // A text that already has a separator is left as it is, even when badly grouped. A sign is not
    // counted as a digit, so -123 does not become -,123.
    const std::pair<const wchar_t*, const wchar_t*> added[] = {
        {L"1234567.89", L"1,234,567.89"},   {L"123456", L"123,456"},   {L"12", L"12"},     {L"1,2345", L"1,2345"},
        {L"-1234567.89", L"-1,234,567.89"}, {L"-123456", L"-123,456"}, {L"-123", L"-123"}, {L"+1234", L"+1,234"},
    };
    for (const auto& [text, want] : added) {
        std::wstring t = text;
        VelkAnalysisFormatNumber::AddThousandsSeparators(t, L",", L".");
        EXPECT_EQ(t, want);
    }
    std::wstring text = L"1,234,567.5";
    VelkAnalysisFormatNumber::RemoveThousandsSeparators(text, L",");
    EXPECT_EQ(text, L"1234567.5");
    VelkAnalysisFormatNumber::RemoveThousandsSeparators(text, L""); // an empty separator changes nothing
    EXPECT_EQ(text, L"1234567.5");
    // Taking ab out of aabb leaves ab, which must go as well.
    text = L"aabb";
    VelkAnalysisFormatNumber::RemoveThousandsSeparators(text, L"ab"); // removals that make a new one
    EXPECT_EQ(text, L"");

    struct PrecisionCase {
        const wchar_t* format;
        // Digits after the point, or zeros of a whole unit; decimal tells the two apart, as .001
        // and 1,000 both give 3. The empty format gives -1.
        int want;
        bool decimal;
    };
    for (const PrecisionCase& c :
         {PrecisionCase{L".001", 3, true}, PrecisionCase{L"1,000", 3, false}, PrecisionCase{L"1,000,000", 6, false},
          PrecisionCase{L"1", 0, false}, PrecisionCase{L"100", 2, false}, PrecisionCase{L"", -1, false}}) {
        // Starts as the opposite of the wanted flag, so the check fails if the call does not set
        // it.
        bool decimal = !c.decimal;
        EXPECT_EQ(VelkAnalysisFormatNumber::DeterminePrecision(c.format, L".", decimal), c.want);
        EXPECT_EQ(decimal, c.decimal);
    }
}

TEST(AnalysisFormatNumber, FormatListAndDefaultPick)
{
    VelkAnalysisFormatNumber formatter;
    std::vector<std::wstring> list;
    formatter.MakeFormatList(list);
    const std::vector<std::wstring> want = {L"Default", L".000001", L".00001",  L".0001",    L".001",
                                            L".01",     L".1",      L"1",       L"10",       L"100",
                                            L"1,000",   L"10,000",  L"100,000", L"1,000,000"};
    EXPECT_EQ(list, want);
    struct PickCase {
        const wchar_t* current;
        double magnitude, second;
        const wchar_t* want;
    };
    // A format too coarse for the magnitude is replaced: 0.05 turns 1 into .01, and 250 turns 100
    // into 1. One that is fine enough stays, as .001 does for 0.5. 1e-7 stops at .000001, the
    // finest in the list. An unlisted current format, a negative argument or a NaN gives Default.
    const PickCase picks[] = {
        {L"1", 0.05, 10, L".01"},  {L".001", 0.5, 1, L".001"},  {L"x", 5.0, 1, L"Default"},
        {L"1", -1, 1, L"Default"}, {L"1", 1, -1, L"Default"},   {L"1", NAN, 1, L"Default"},
        {L"1", 0.0, 1, L".1"},     {L"1", 1e-7, 1, L".000001"}, {L"100", 250, 1, L"1"},
    };
    for (const PickCase& p : picks) EXPECT_EQ(formatter.PickDefaultFormat(p.current, p.magnitude, p.second), p.want);
}

// IsNumber is the stricter of the two: it takes digits, commas and one point with no comma after
// it, and refuses signs, spaces and exponents. StringToNumber skips leading spaces, reads sign and
// exponent, stops at the first character that does not fit, and gives 0 when there is no number.
TEST(AnalysisFormatNumber, NumberTexts)
{
    const VelkAnalysisFormatNumber formatter;
    const std::pair<const wchar_t*, bool> numbers[] = {
        {L"1,234.5", true}, {L"12", true},  {L".5", true},   {L"1.2.3", false}, {L"1.234,5", false},
        {L"", false},       {L"-5", false}, {L"1 2", false}, {L"1e5", false},   {L",,", false},
    };
    for (const auto& [text, want] : numbers) EXPECT_EQ(formatter.IsNumber(text), want) << text;
    EXPECT_EQ(formatter.StringToNumber(L"1,234.5"), 1234.5);
    EXPECT_EQ(formatter.StringToNumber(L"  -3.5e2x"), -350.0);
    EXPECT_EQ(formatter.StringToNumber(L"abc"), 0.0);
}

} // namespace
