// Names to and from UTF-16LE: what converts, what is refused, and what an unpaired
// surrogate becomes.
#include "Hex.h"

#include "platform/posix/smb2/Utf16.h"

#include <gtest/gtest.h>

namespace {

using namespace platform::smb2;

// Runs the UTF-8 and UTF-16LE converters over literal byte strings: valid text must survive both
// directions, while bad UTF-8 and odd byte counts give no result.
TEST(Smb2Utf16, ConvertsBothWays) {
    const struct {
        const char* utf8;
        const char* utf16;
    } cases[] = {
        {"", ""},
        {"a.txt", "6100 2e00 7400 7800 7400"},
        {"Год", "1304 3e04 3404"},
        {"€", "ac20"},
        {"😀", "3dd8 00de"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf16leFromUtf8(c.utf8), hex(c.utf16)) << c.utf8;
        EXPECT_EQ(utf8FromUtf16le(hex(c.utf16)), c.utf8) << c.utf8;
    }
}

TEST(Smb2Utf16, RefusesWhatIsNotUtf8) {
    // In order: overlong forms of two and three bytes, an encoded surrogate, a cut sequence, a
    // lone continuation byte, a five-byte form, U+110000 just past the last code point, and a byte
    // UTF-8 never uses.
    for (const char* bad : {"\xC0\x80", "\xE0\x80\x80", "\xED\xA0\x80", "\xE2\x82", "\x80", "\xF8\x88\x80\x80\x80",
                            "\xF4\x90\x80\x80", "a\xFF"})
        EXPECT_FALSE(utf16leFromUtf8(bad)) << ::testing::PrintToString(std::string(bad));
}

TEST(Smb2Utf16, ShowsUnpairedSurrogatesAsReplacementCharacters) {
    // D800 is followed by 0062, not a low surrogate, so it alone is replaced and the b survives.
    // The literal is split because \xBD would otherwise take the b as a hex digit.
    EXPECT_EQ(utf8FromUtf16le(hex("6100 00d8 6200")), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(utf8FromUtf16le(hex("00dc")), "\xEF\xBF\xBD");
    EXPECT_EQ(utf8FromUtf16le(hex("3dd8")), "\xEF\xBF\xBD") << "a high surrogate at the end";
    EXPECT_FALSE(utf8FromUtf16le(hex("6100 62"))) << "an odd length";
}

} // namespace
