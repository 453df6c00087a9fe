#include "platform/WildcardMatch.h"

#include <gtest/gtest.h>

namespace {

TEST(WildcardMatch, FollowsTheWindowsRules) {
    const struct {
        const char* mask;
        const char* name;
        bool matches;
    } cases[] = {
        {"*.txt", "report.txt", true},
        {"*.txt", "REPORT.TXT", true},
        {"*.txt", "d.txt.bak", false},
        {"*.txt", "txt", false},
        {"*.txt", ".txt", true},
        {"*.*", "README", true},
        {"*.*", "a.b.c", true},
        {"*.*", ".", true},
        {"*.*", "..", true},
        {"*", "..", true},
        {"*.", "README", true},
        {"*.", "readme.txt", false},
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        {"a?", "a", true},
        {"a?", "ab", true},
        {"a?", "abc", false},
        {"a??.txt", "a.txt", true},
        {"a??.txt", "ab.txt", true},
        {"a??.txt", "abcd.txt", false},
        {"report", "Report", true},
        {"report", "report.txt", false},
        {"r*t", "report.txt", true},
        {"*t*", "a.doc", false},
        {"отчёт*", "ОТЧЁТ 2004.txt", true},
        {"ОТЧЁТ.TXT", "отчёт.txt", true},
        {"", "anything", false},
        {"", "", false},
        {"*.txt", "", false},
        {"doc*.*", "doc", true},
        {"doc*.*", "docs.old", true},
        {"doc*.*", "adoc", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::wildcardMatch(c.mask, c.name), c.matches) << c.mask << " ~ " << c.name;
}

} // namespace
