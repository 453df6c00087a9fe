#include "app/ShellEscape.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// What bash makes of `words` pasted after printf %s: the text a user gets back.
std::string pastedIntoBash(const std::string& words) {
    ::setenv("VARNOLET_TEST_WORDS", words.c_str(), 1);
    const std::unique_ptr<FILE, int (*)(FILE*)> shell(::popen(R"(bash -c 'eval "printf %s $VARNOLET_TEST_WORDS"')", "r"),
                                                      ::pclose);
    std::string out;
    std::array<char, 256> buffer{};
    for (std::size_t got = 0; shell && (got = std::fread(buffer.data(), 1, buffer.size(), shell.get())) > 0;)
        out.append(buffer.data(), got);
    return out;
}

} // namespace

TEST(ShellEscape, ShowsPrintableNamesAsTheyAreAndQuotesTheRest) {
    const struct {
        std::string name;
        std::string shown;
    } cases[] = {
        {"\\\\PC1\\DOCS\\report.txt", "\\\\PC1\\DOCS\\report.txt"}, // separators are not escaped
        {"Годовой отчёт \xF0\x9F\x98\x80", "Годовой отчёт \xF0\x9F\x98\x80"},
        {"it's \"so\" $HOME", "it's \"so\" $HOME"},
        {"no\xC2\xA0" "break", "no\xC2\xA0" "break"}, // U+00A0 is printable
        {"", ""},
        {"\\\\PC1\\a\nb", "'\\\\PC1\\a'$'\\n''b'"},
        {"\n", "$'\\n'"},
        {"\a\b\t\n\v\f\r", "$'\\a\\b\\t\\n\\v\\f\\r'"},
        {"\x1b[2Jred", "$'\\033''[2Jred'"},
        {std::string("x\0y", 3), "'x'$'\\000''y'"},
        {"del\x7F", "'del'$'\\177'"},
        {"csi\xC2\x9B" "31m", "'csi'$'\\302\\233''31m'"}, // a C1 control
        {"1251: \xCF\xF0\xE8", "'1251: '$'\\317\\360\\350'"}, // not UTF-8
        {"cut \xE2\x82", "'cut '$'\\342\\202'"},
        {"it's\n", "'it'\\''s'$'\\n'"},
        {"'\r'", "\\'$'\\r'\\'"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shellEscaped(c.name), c.shown) << c.shown;
        // A quoted name pasted into a shell is the name again, byte for byte (a shell
        // word cannot hold a NUL, nor can a name on the network).
        if (c.name.find('\0') == std::string::npos && c.shown != c.name) {
            EXPECT_EQ(pastedIntoBash(c.shown), c.name) << c.shown;
        }
    }
}
