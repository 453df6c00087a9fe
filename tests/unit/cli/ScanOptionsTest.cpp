/*
 * Checks how command line arguments become scan options and which combinations are refused.
 * Parsing gives either a set of options or an error text, so the tests first look at whether
 * options are present and only then at their fields. The first test covers what to search for, the
 * second how results are written and how credentials may be supplied.
 */
#include "app/ScanOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ScanOptions, ParsesTheCriteriaAndRefusesWhatTheWindowWouldNotAllow) {
    const struct {
        std::vector<std::string> args;
        bool ok;
        bool disks, printers, subfolders;
        // Null means no --files was given; an empty string means it was given with an empty mask,
        // which is accepted. The word after --files is taken as the mask even when it looks like
        // an option, so --files --disks searches for --disks.
        const char* mask;
    } cases[] = {
        {{"--disks"}, true, true, false, false, nullptr},
        {{"--disks", "--printers"}, true, true, true, false, nullptr},
        {{"--files", "*.txt", "--subfolders"}, true, false, false, true, "*.txt"},
        {{"--files", ""}, true, false, false, false, ""},
        {{"--files", "--disks"}, true, false, false, false, "--disks"},
        {{}, false, false, false, false, nullptr},
        {{"--files"}, false, false, false, false, nullptr},
        {{"--disks", "--files", "*"}, false, false, false, false, nullptr},
        {{"--subfolders"}, false, false, false, false, nullptr},
        {{"--disk"}, false, false, false, false, nullptr},
        {{"disks"}, false, false, false, false, nullptr},
    };
    for (const auto& c : cases) {
        const ParsedScanOptions parsed = parseScanOptions(c.args);
        // An assertion that stops the test, because the checks below read the options and must not
        // run when there are none. The arguments are printed to tell which row failed.
        ASSERT_EQ(parsed.options.has_value(), c.ok) << ::testing::PrintToString(c.args);
        if (!c.ok) {
            EXPECT_FALSE(parsed.error.empty());
            continue;
        }
        EXPECT_EQ(parsed.options->disks, c.disks);
        EXPECT_EQ(parsed.options->printers, c.printers);
        EXPECT_EQ(parsed.options->subfolders, c.subfolders);
        // Presence is compared before the value, so the mask is only read when there is one.
        EXPECT_EQ(parsed.options->filesMask.has_value(), c.mask != nullptr);
        if (c.mask) {
            EXPECT_EQ(*parsed.options->filesMask, c.mask);
        }
    }
    // Asking for help does not excuse an unknown argument after it.
    EXPECT_TRUE(parseScanOptions({"--help", "--bogus-later"}).options.has_value() == false);
    // Help alone is enough, although an empty command line is refused for naming nothing to
    // search.
    EXPECT_TRUE(parseScanOptions({"--help"}).options->help);
}

} // namespace

TEST(ScanOptions, TakesTheOutputOptionsAndNeverACredential) {
    const ParsedScanOptions defaults = parseScanOptions({"--disks"});
    ASSERT_TRUE(defaults.options);
    EXPECT_EQ(defaults.options->format, ResultFormat::Text);
    EXPECT_FALSE(defaults.options->quiet || defaults.options->report || defaults.options->authenticationFile);

    const ParsedScanOptions all = parseScanOptions(
        {"--disks", "--format", "json", "--quiet", "--report", "--authentication-file", "/home/u/.smbcred"});
    ASSERT_TRUE(all.options);
    EXPECT_EQ(all.options->format, ResultFormat::Json);
    EXPECT_TRUE(all.options->quiet && all.options->report);
    EXPECT_EQ(all.options->authenticationFile, "/home/u/.smbcred");
    EXPECT_EQ(parseScanOptions({"--disks", "--format", "tsv"}).options->format, ResultFormat::Tsv);
    EXPECT_FALSE(defaults.options->nulEnded);
    EXPECT_TRUE(parseScanOptions({"--files", "*", "--null"}).options->nulEnded);
    // The order of options does not matter, and naming the text format outright is as good as
    // leaving it at its default.
    EXPECT_TRUE(parseScanOptions({"--null", "--disks", "--format", "text"}).options->nulEnded);

    // --null ends text paths only: TSV and JSON records never hold a line feed.
    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
             {"--disks", "--format"}, {"--disks", "--format", "xml"}, {"--disks", "--authentication-file"},
             {"--disks", "--null", "--format", "json"}, {"--disks", "--format", "tsv", "--null"}})
        EXPECT_FALSE(parseScanOptions(bad).options) << ::testing::PrintToString(bad);
    // A password offered on the command line is refused, and not repeated.
    for (const std::vector<std::string>& offered : std::vector<std::vector<std::string>>{
             {"--disks", "--password", "hunter2"}, {"--disks", "--password=hunter2"}, {"--disks", "--user=u%hunter2"}}) {
        const ParsedScanOptions parsed = parseScanOptions(offered);
        EXPECT_FALSE(parsed.options);
        // The error is likely to be shown or logged, so the value given must not appear anywhere
        // in it.
        EXPECT_EQ(parsed.error.find("hunter2"), std::string::npos) << parsed.error;
    }
}
