/*
 * Checks the UTF-8 and UTF-16 conversions in both directions, including malformed input, and the
 * shortening of UTF-16 text to a number of units without leaving half a surrogate pair.
 */
#include "platform/win32/WideText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::win32::cutUtf16;
using platform::win32::toUtf8;
using platform::win32::toWide;

TEST(WideText, ConvertsBothWays) {
    const struct {
        std::string utf8;
        std::wstring utf16;
    } cases[] = {
        {"", L""},
        {"report.txt", L"report.txt"},
        {"\\\\PC1\\Отчёт 2004", L"\\\\PC1\\\u041e\u0442\u0447\u0451\u0442 2004"},
        {"\xF0\x9F\x98\x80", L"\xD83D\xDE00"}, // one character outside the BMP: a surrogate pair
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toWide(c.utf8), c.utf16) << c.utf8;
        EXPECT_EQ(toUtf8(c.utf16), c.utf8) << c.utf8;
    }
}

TEST(WideText, BrokenInputBecomesReplacementCharacters) {
    // The literals are split because a hex escape takes every hex digit that follows, and "b" is
    // one.
    EXPECT_EQ(toWide("a\xFF" "b"), L"a\uFFFDb");
    EXPECT_EQ(toUtf8(std::wstring(L"a\xD800" L"b")), "a\xEF\xBF\xBD" "b");
}

// The limit counts UTF-16 units, not characters: "ab" and one pair fill four units, so a limit of
// three keeps just "ab".
TEST(WideText, CutKeepsSurrogatePairsWhole) {
    const struct {
        std::wstring text;
        std::size_t maxUnits;
        std::wstring kept;
    } cases[] = {
        {L"Scan", 40, L"Scan"},
        {L"abcdef", 4, L"abcd"},
        {L"ab\xD83D\xDE00", 4, L"ab\xD83D\xDE00"},
        {L"ab\xD83D\xDE00" L"c", 3, L"ab"},    // the cut falls inside the pair
        {L"ab\xD83D", 40, L"ab"},             // a shorter buffer cut it already
        {L"", 40, L""},
    };
    for (const auto& c : cases) EXPECT_EQ(cutUtf16(c.text, c.maxUnits), c.kept) << c.maxUnits;
}

} // namespace
