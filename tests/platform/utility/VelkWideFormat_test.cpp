/*
 * Checks that format strings in which %s and %c stand for wide text are rewritten to the standard
 * %ls and %lc, and that formatting built on this handles long results and ignores the host's
 * decimal comma. The variadic helper exists because format() takes a va_list; it also fails the
 * test when formatting reports an error.
 */
#include <clocale>
#include <cstdarg>
#include <string>

#include <gtest/gtest.h>

#include "platform/utility/VelkWideFormat.h"

namespace {

std::wstring formatted(const wchar_t* format, ...)
{
    std::va_list args;
    va_start(args, format);
    std::wstring text;
    const bool ok = VelkWideFormat::format(format, args, text);
    va_end(args);
    EXPECT_TRUE(ok);
    return text;
}

struct TranslateCase {
    const wchar_t* format;
    const wchar_t* want;
};

TEST(WideFormat, TranslatesPercentSAndPercentCWithoutALengthModifier)
{
    const TranslateCase cases[] = {
        {L"Surface name: %s\n", L"Surface name: %ls\n"},
        {L"%-10s|%*s|%.3s", L"%-10ls|%*ls|%.3ls"},
        {L"%c%3c", L"%lc%3lc"},
        {L"%ls %lc %hs", L"%ls %lc %hs"}, // an explicit length stays
        {L"100%% %%s", L"100%% %%s"},
        {L"%d %5.2f %u %x %lld", L"%d %5.2f %u %x %lld"},
        {L"trailing %", L"trailing %"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.format)));
        EXPECT_EQ(VelkWideFormat::translate(c.format), c.want);
    }
}

TEST(WideFormat, FormatsTextsLongerThanTheFirstBuffer)
{
    const std::wstring longName(5000, L'x');
    EXPECT_EQ(formatted(L"<%s>", longName.c_str()), L"<" + longName + L">");
}

TEST(WideFormat, NumbersUseTheClassicLocaleWhateverTheHostSet)
{
    const char* commaLocales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"};
    const char* chosen = nullptr;
    for (const char* name : commaLocales) {
        // setlocale returns null and changes nothing when a locale is not installed, so the first
        // one available is used.
        if (std::setlocale(LC_NUMERIC, name)) {
            chosen = name;
            break;
        }
    }
    if (!chosen) GTEST_SKIP() << "no locale with a decimal comma is installed";
    EXPECT_EQ(formatted(L"%.2f", 1.5), L"1.50");
    // The locale belongs to the whole process, so later tests need the C setting back.
    std::setlocale(LC_NUMERIC, "C");
}

} // namespace
