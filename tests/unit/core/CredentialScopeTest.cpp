/*
 * Checks the matching that decides which hosts a credential is meant for. One function compares a
 * single pattern with a host name; the other accepts a host if at least one pattern of a list
 * does.
 */
#include "platform/CredentialScope.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using platform::hostPatternMatch;
using platform::scopeCovers;

// The pattern has to take the whole name: PC? refuses PC12. A star may stand for nothing, as FILE*
// taking FILE shows, yet * still refuses the empty host.
TEST(CredentialScope, PatternsTakeHostNamesWithWildcardsAndNoCase) {
    const struct {
        const char* pattern;
        const char* host;
        bool taken;
    } cases[] = {
        {"VAULT", "VAULT", true},
        {"VAULT", "vault", true},
        {"VAULT", "VAULT2", false},
        {"VAULT", "VAUL", false},
        {"VAULT2", "VAULT", false},
        {"PC?", "PC1", true},
        {"PC?", "PC", false},
        {"PC?", "PC12", false},
        {"*", "ANYTHING", true},
        {"*", "", false},
        {"FILE*", "FILESERVER", true},
        {"FILE*", "FILE", true},
        {"*SRV", "BACKUPSRV", true},
        {"*SRV", "SRVX", false},
        {"a*b*c", "axxbyybzzc", true},
        {"a*b*c", "axxbyyczzb", false},
        {"198.18.0.12", "198.18.0.12", true},
        {"198.18.0.1?", "198.18.0.120", false},
        {"", "VAULT", false},
        {"*.office.example", "vault.office.example", true},
        {"*.office.example", "vault.office.example.evil", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hostPatternMatch(c.pattern, c.host), c.taken) << c.pattern << " / " << c.host;
}

TEST(CredentialScope, AScopeCoversTheHostsOfAnyOfItsPatternsOnly) {
    const std::vector<std::string> scope = {"VAULT", "PC?"};
    EXPECT_TRUE(scopeCovers(scope, "vault"));
    EXPECT_TRUE(scopeCovers(scope, "PC7"));
    EXPECT_FALSE(scopeCovers(scope, "ROGUE"));
    // An empty scope covers no host; covering every host takes an explicit star.
    EXPECT_FALSE(scopeCovers({}, "VAULT"));
    EXPECT_TRUE(scopeCovers({"*"}, "ROGUE"));
}

TEST(CredentialScope, ManyStarsAgainstALongNameStayCheap) {
    // A pattern that would explode a backtracking matcher.
    const std::string pattern = std::string(200, '*') + "X";
    // There is no X to find, so the answer is false. No time is measured: a slow matcher would
    // show only as a test that hardly ends.
    EXPECT_FALSE(hostPatternMatch(pattern, std::string(5000, 'a')));
}
