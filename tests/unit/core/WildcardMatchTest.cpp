// The Windows wildcard rules, case by case from the way the Win32 layer turns a mask
// into DOS_STAR, DOS_QM and DOS_DOT and the way the file system matches those.
#include "platform/WildcardMatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(WildcardMatch, FollowsTheWindowsRules) {
    struct Case {
        std::string mask;
        std::string name;
        bool match;
    };
    const std::vector<Case> cases = {
        // `*` and `*.*` take every name, the dot entries included.
        {"*", "report.txt", true}, {"*", ".", true}, {"*", "..", true},
        {"*.*", "README", true}, {"*.*", "a.b.c", true}, {"*.*", ".", true}, {"*.*", "..", true},
        {"**", "a.b", true},

        // `*` before a dot stops short of the name's last dot.
        {"*.txt", "report.txt", true}, {"*.txt", "a.b.txt", true}, {"*.txt", "a.txt.txt", true},
        {"*.txt", ".txt", true}, {"*.txt", "report.txt.bak", false}, {"*.txt", "report.txtx", false},
        {"*.txt", "txt", false}, {"*.txt", ".", false}, {"*.txt", "..", false},
        {"a*.txt", "a.b.txt", true}, {"*.c", "a.b.c", true}, {"*.b", "a.b.c", false}, {"*.b.c", "a.b.c", true},

        // Any other `*` takes any characters, dots too.
        {"rep*", "report.txt", true}, {"rep*", "Rep", true}, {"rep*", "xreport", false},
        {"*port*", "report.txt", true}, {"r*t", "report.txt", true}, {"*t.txt", "report.txt", true},
        {"*x.txt", "report.txt", false}, {"*t*", "a.doc", false}, {"*1*", "file1.txt", true},

        // `?` is one character other than a dot, or nothing at a dot or the end.
        {"?", "a", true}, {"?", "ab", false}, {"?", ".", false}, {"??", "..", false},
        {"a?", "a", true}, {"a?", "ab", true}, {"a?", "abc", false},
        {"a?c", "abc", true}, {"a?c", "ac", false}, {"a?c", "a.c", false},
        {"??.txt", "a.txt", true}, {"??.txt", "ab.txt", true}, {"??.txt", "abc.txt", false}, {"??.txt", ".txt", true},
        {"report.???", "report.txt", true}, {"report.???", "report.c", true}, {"report.???", "report", true},
        {"report.???", "report.html", false},

        // A dot before `?` or `*`, or at the end, is a dot or nothing at the end.
        {"*.", "README", true}, {"*.", "report.txt", false}, {"*.", ".", true}, {"*.", "..", true},
        {"*.", ".profile", false}, {"*.", "a.", true}, {"a*.", "abc", true}, {"a*.", "abc.d", false},
        {"readme.", "README", true}, {"readme.", "readme.txt", false}, {"readme..", "README", true},
        {"*. ", "README", true}, {"*. ", "a.b", false}, {"readme.txt ", "readme.txt", true},
        {" readme.txt", "readme.txt", false},
        {"report.*", "report", true}, {"report.*", "report.txt", true}, {"report.*", "report.txt.bak", true},
        {"report.*", "reports", false}, {"doc*.*", "doc", true}, {"doc*.*", "docs.old", true},
        {"doc*.*", "adoc", false}, {"a.b.*", "a.b.c", true}, {"a.b.*", "a.b", true}, {"a.b.*", "a.bc", false},

        // The file system's own wildcards, typed into a mask.
        {"<.txt", "a.b.txt", true}, {"a>", "a", true}, {"a\"", "a", true}, {"<\"", "..", true}, {"<\"", "a.b", false},

        // Other characters are themselves, case ignored.
        {"report.txt", "Report.TXT", true}, {"report.txt", "report.txt2", false}, {"report", "report.txt", false},
        {"ÉTÉ.TXT", "été.txt", true}, {"ŁÓDŹ*", "łódź.doc", true}, {"ΑΒΓ.*", "αβγ.txt", true},
        {"ΟΔΟΣ", "οδος", true}, {"Отчёт*", "ОТЧЁТ 2004.doc", true}, {"*.DOC", "Отчёт.doc", true},
        {"ЇЖАК", "їжак", true}, {"日本*", "日本語.txt", true},
        // No capital of more than one letter, no dotless i as I, no normalisation.
        {"STRASSE", "straße", false}, {"I", "ı", false}, {"\u00e9", "e\u0301", false},
        // A byte outside UTF-8 is one character that only matches itself.
        {"\xC9t\xC9", "\xC9t\xC9", true}, {"\xC9", "\xC3\x89", false}, {"\xC9", "\xE9", false},
        {"?", "\xFF", true}, {"a??", "a\xE2\x82", true}, {"a?", "a\xE2\x82", false},
        {"?", "\xC0\xAF", false}, {"\xC0\xAF", "\xC0\xAF", true},

        // Nothing matches an empty name or mask, a path, a path step or a mask longer
        // than a name can be.
        {"", "report.txt", false}, {"", "", false}, {"*", "", false}, {"*.txt", "", false},
        {"docs\\*.txt", "docs\\a.txt", false}, {"docs/*.txt", "docs/a.txt", false}, {"\\", "\\", false},
        {".", ".", false}, {"..", "..", false}, {"...", "...", false}, {" ", " ", false}, {". .", ".", false},
        {std::string(255, 'a'), std::string(255, 'A'), true}, {std::string(255, 'a') + ".", std::string(255, 'a'), true},
        {std::string(256, 'a'), std::string(256, 'a'), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::wildcardMatch(c.mask, c.name), c.match) << '"' << c.mask << "\" against \"" << c.name << '"';
}

} // namespace
