/*
 * Checks how a UNC search pattern is split into host, folder and mask, and how the folder part
 * then becomes an smb URL. The folder goes from splitUncPattern straight into smbFolderUrl, so the
 * rows also hold the two functions to one form: share first, separators as written, a trailing
 * separator kept.
 */
#include "platform/posix/smb/UncPattern.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

TEST(UncPattern, TakesPatternsApartAndFormsTheFolderUrl) {
    struct Case {
        std::string pattern;
        std::string host;
        std::string folder;
        std::string mask;
        std::string url; // of the folder on 198.18.0.11
    };
    const std::vector<Case> cases = {
        {R"(\\PC1\DOCS\*.txt)", "PC1", R"(DOCS\)", "*.txt", "smb://198.18.0.11/DOCS/"},
        {R"(\\PC1\DOCS\2004\*.*)", "PC1", R"(DOCS\2004\)", "*.*", "smb://198.18.0.11/DOCS/2004/"},
        {R"(\\PC1\DOCS\)", "PC1", R"(DOCS\)", "", "smb://198.18.0.11/DOCS/"},
        {R"(//PC1/DOCS/a b/*.doc)", "PC1", "DOCS/a b/", "*.doc", "smb://198.18.0.11/DOCS/a%20b/"},
        {R"(\\PC1\DOCS\Отчёты\*)", "PC1", R"(DOCS\Отчёты\)", "*",
         "smb://198.18.0.11/DOCS/%D0%9E%D1%82%D1%87%D1%91%D1%82%D1%8B/"},
        // Characters that mean something in a URL stay inside their part.
        {R"(\\PC1\DOCS\100%?#@:\*)", "PC1", R"(DOCS\100%?#@:\)", "*", "smb://198.18.0.11/DOCS/100%25%3F%23%40%3A/"},
        // A mask with a separator reaches into the folder below, as on Windows.
        {R"(\\PC1\DOCS\sub\*.txt)", "PC1", R"(DOCS\sub\)", "*.txt", "smb://198.18.0.11/DOCS/sub/"},
    };
    for (const Case& c : cases) {
        const std::optional<platform::UncPattern> parts = platform::splitUncPattern(c.pattern);
        // Stops the test here, since the checks below dereference the optional.
        ASSERT_TRUE(parts) << c.pattern;
        EXPECT_EQ(parts->host, c.host) << c.pattern;
        EXPECT_EQ(parts->folder, c.folder) << c.pattern;
        EXPECT_EQ(parts->mask, c.mask) << c.pattern;
        // The URL takes the numeric address instead of the host name, turns backslashes into
        // slashes and percent-encodes UTF-8 bytes, so a space becomes %20.
        EXPECT_EQ(platform::smbFolderUrl("198.18.0.11", parts->folder), c.url) << c.pattern;
    }
}

TEST(UncPattern, RefusesPathsWithoutHostAndShare) {
    // A host alone is not enough: in \\PC1\*.* the mask stands where the share should be, and
    // \\PC1\\*.* has an empty share.
    for (const char* pattern : {"", R"(\\)", R"(\\PC1)", R"(\\PC1\*.*)", R"(\\\DOCS\*.*)", R"(\\PC1\\*.*)",
                                R"(C:\DOCS\*.*)", R"(\PC1\DOCS\*.*)", "*.*"})
        EXPECT_FALSE(platform::splitUncPattern(pattern)) << pattern;
}

} // namespace
