/*
 * Checks utf16ToUtf8 on whole texts, on cuts at a limit, and on malformed surrogates.
 */
#include "platform/posix/lang/Utf16ToUtf8.h"

#include <gtest/gtest.h>

using platform::utf16ToUtf8;

TEST(Utf16ToUtf8, ConvertsAndCutsByCharacters) {
    struct Case {
        const char* what;
        std::u16string text;
        // Counted in code points, neither UTF-16 units nor bytes: "a", an emoji pair and "b" are
        // four units, and a limit of 2 keeps "a" and the pair, five bytes of UTF-8.
        std::size_t max;
        std::string expected;
    };
    // A lone surrogate becomes U+FFFD, the bytes EF BF BD. The expected text with a zero unit is
    // given its length, 3, because a plain literal would end at the zero.
    const Case cases[] = {
        {"empty", u"", 40, ""},
        {"ASCII whole", u"Scan", 40, "Scan"},
        {"ASCII cut", u"Scanner", 4, "Scan"},
        {"nothing wanted", u"Scan", 0, ""},
        {"Cyrillic cut by characters, not bytes", u"Выход", 3, "Вых"},
        {"two- and three-byte boundaries", u"\u007F\u0080\u07FF\u0800\uFFFF", 5, "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
        {"a pair is one character", u"a\U0001F600b", 2, "a\xF0\x9F\x98\x80"},
        {"a pair is never split", u"ab\U0001F600", 2, "ab"},
        {"highest code point", u"\U0010FFFF", 1, "\xF4\x8F\xBF\xBF"},
        {"lone high surrogate at the end", std::u16string{u'a', char16_t(0xD83D)}, 5, "a\xEF\xBF\xBD"},
        {"lone low surrogate", std::u16string{char16_t(0xDE00), u'b'}, 5, "\xEF\xBF\xBD" "b"},
        {"high surrogate before a non-surrogate", std::u16string{char16_t(0xD83D), u'c'}, 5, "\xEF\xBF\xBD" "c"},
        {"zero unit kept", std::u16string{u'a', u'\0', u'b'}, 5, std::string("a\0b", 3)},
    };
    for (const Case& c : cases) EXPECT_EQ(utf16ToUtf8(c.text, c.max), c.expected) << c.what;
}
