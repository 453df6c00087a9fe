#include "platform/WildcardMatch.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(WildcardMatch, FollowsTheWindowsRules) {
    struct Case {
        const char* mask;
        const char* name;
        bool match;
    };
    const std::vector<Case> cases = {
        // *.* and * take every name, the dot entries included.
        {"*.*", "report.txt", true}, {"*.*", "README", true}, {"*.*", ".", true}, {"*.*", "..", true},
        {"*", "..", true}, {"*", "a.b.c", true},
        // Extensions, with case ignored.
        {"*.txt", "report.txt", true}, {"*.txt", "REPORT.TXT", true}, {"*.TXT", "notes.txt", true},
        {"*.txt", "report.txt.bak", false}, {"*.txt", "a.b.txt", true}, {"*.txt", "txt", false},
        {"*.txt", ".", false}, {"*.txt", "..", false},
        {"rep*", "report.txt", true}, {"rep*", "Rep", true}, {"rep*", "xreport", false},
        {"*port*", "report.txt", true}, {"*1*", "file1.txt", true},
        // ? is one character; at the end or before a dot it may also be none.
        {"?", "a", true}, {"?", "ab", false}, {"?", ".", false},
        {"a?", "a", true}, {"a?", "ab", true}, {"a?", "abc", false},
        {"??.txt", "a.txt", true}, {"??.txt", "ab.txt", true}, {"??.txt", "abc.txt", false},
        {"a?c", "abc", true}, {"a?c", "ac", false},
        {"report.???", "report.txt", true}, {"report.???", "report.c", true}, {"report.???", "report.html", false},
        // *. is a name without extension; x.* also takes x without a dot.
        {"*.", "README", true}, {"*.", "report.txt", false},
        {"report.*", "report", true}, {"report.*", "report.txt", true}, {"re*.*", "report", true},
        // Exact names, and names outside ASCII.
        {"report.txt", "Report.TXT", true}, {"report.txt", "report.txt2", false},
        {"Отчёт*", "отчёт 2004.doc", true}, {"*.DOC", "Отчёт.doc", true},
        {"ΑΒΓ.*", "αβγ.txt", true},
        // An empty mask takes nothing.
        {"", "report.txt", false}, {"", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::wildcardMatch(c.mask, c.name), c.match) << '"' << c.mask << "\" against \"" << c.name << '"';
}

} // namespace
