/*
 * Checks that debugger output reaches an installed sink as finished wide text, and that without a
 * sink nothing reaches stdout or stderr. The sink is state shared between the tests, so the first
 * one removes its own before returning and the second relies on none being set.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/utility/VelkDebuggerPrintf.h"

namespace {

void collect(const wchar_t* text, void* userData)
{
    static_cast<std::vector<std::wstring>*>(userData)->push_back(text);
}

TEST(DebuggerPrintf, SinkReceivesTheFormattedTextWithAWideStringForPercentS)
{
    std::vector<std::wstring> lines;
    VelkSetDebuggerSink(collect, &lines);
    VelkDebuggerPrintf(L"TIN validation failed.\n");
    VelkDebuggerPrintf(L"Surface name: %s\n", L"Gr\u00fcnland");
    VelkDebuggerPrintf(L"Boundary triangles                = %d        (should be 4)\n", 3);
    // Pads ab to six columns, fits 2.50 into five, and turns %% into a plain percent sign that
    // starts no conversion.
    VelkDebuggerPrintf(L"%-6s|%c|%5.2f|%%s\n", L"ab", L'\u00e9', 2.5);
    VelkSetDebuggerSink(nullptr, nullptr);
    VelkDebuggerPrintf(L"not seen %d\n", 1);
    const std::vector<std::wstring> want = {L"TIN validation failed.\n", L"Surface name: Gr\u00fcnland\n",
                                            L"Boundary triangles                = 3        (should be 4)\n",
                                            L"ab    |\u00e9| 2.50|%s\n"};
    EXPECT_EQ(lines, want);
}

TEST(DebuggerPrintf, WithoutASinkNothingIsPrinted)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    VelkDebuggerPrintf(L"Surface name: %s\n", L"none");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

} // namespace
