/*
 * Pins what smbUrlFromUnc gives: the exact URL for a UNC path, and an empty optional for other
 * strings.
 */
#include "platform/posix/smb/SmbUrl.h"

#include <gtest/gtest.h>

using platform::smbUrlFromUnc;

TEST(SmbUrl, FormsAnEncodedUrlFromAUncPath) {
    struct Case {
        const char* unc;
        const char* url;
    };
    // Characters outside the plain set are encoded byte by byte in UTF-8, so "О" becomes %D0%9E
    // and a literal "%" becomes %25. Either slash separates after the host and a run of them
    // counts as one, while a single trailing one is kept. "." and ".." pass through unresolved.
    const Case cases[] = {
        {R"(\\PC1\DOCS)", "smb://PC1/DOCS"},
        {R"(\\192.168.0.5\DOCS\dir\file.txt)", "smb://192.168.0.5/DOCS/dir/file.txt"},
        {R"(\\PC1)", "smb://PC1"},
        {R"(\\PC1\DOCS\)", "smb://PC1/DOCS/"},
        {R"(\\PC1\My Docs\a b.txt)", "smb://PC1/My%20Docs/a%20b.txt"},
        {R"(\\PC1\share\#1 ?% 100%.txt)", "smb://PC1/share/%231%20%3F%25%20100%25.txt"},
        {R"(\\PC1\Общие\Отчёт.doc)", "smb://PC1/%D0%9E%D0%B1%D1%89%D0%B8%D0%B5/%D0%9E%D1%82%D1%87%D1%91%D1%82.doc"},
        {R"(\\PC1\share\-rf)", "smb://PC1/share/-rf"},
        {R"(\\PC1\share\dir/sub/file)", "smb://PC1/share/dir/sub/file"},
        {R"(\\PC1\\share\\\dir)", "smb://PC1/share/dir"},
        {R"(\\PC1\share\.)", "smb://PC1/share/."},
        {R"(\\PC1\share\..)", "smb://PC1/share/.."},
        {R"(\\PC1\a@b:c;d&e=f+g'h$(x)`y`~z_)", "smb://PC1/a%40b%3Ac%3Bd%26e%3Df%2Bg%27h%24%28x%29%60y%60~z_"},
        {"\\\\PC1\\tab\there\nnew", "smb://PC1/tab%09here%0Anew"},
    };
    for (const Case& c : cases) EXPECT_EQ(smbUrlFromUnc(c.unc), std::optional<std::string>(c.url)) << c.unc;
}

TEST(SmbUrl, RefusesWhatIsNotAUncPath) {
    // A path needs two backslashes and then a host: a third separator of either kind leaves the
    // host empty, and leading forward slashes do not count.
    for (const char* path : {"", R"(\)", R"(\\)", R"(\\\PC1\share)", R"(\\/PC1)", R"(C:\dir\file)", "/etc/passwd",
                             "smb://PC1/share", R"(\PC1\share)", "-h", "//PC1/share"})
        EXPECT_EQ(smbUrlFromUnc(path), std::nullopt) << path;
}
