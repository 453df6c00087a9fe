/*
 * Feeds argument lists to parseScanOptions and checks the criteria or the error that comes back.
 * Disks and printers may be combined, files exclude both, and subfolders need files.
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
        // Null means no file search was asked for, which differs from an empty mask.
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
    // The word after --files is taken as the mask whatever it looks like, so --files --disks gives
    // the mask --disks and leaves disks off.
    for (const auto& c : cases) {
        const ParsedScanOptions parsed = parseScanOptions(c.args);
        ASSERT_EQ(parsed.options.has_value(), c.ok) << ::testing::PrintToString(c.args);
        // A refused list has no options to read, only an error text.
        if (!c.ok) {
            EXPECT_FALSE(parsed.error.empty());
            continue;
        }
        EXPECT_EQ(parsed.options->disks, c.disks);
        EXPECT_EQ(parsed.options->printers, c.printers);
        EXPECT_EQ(parsed.options->subfolders, c.subfolders);
        EXPECT_EQ(parsed.options->filesMask.has_value(), c.mask != nullptr);
        if (c.mask) {
            EXPECT_EQ(*parsed.options->filesMask, c.mask);
        }
    }
    // Help does not stop the parsing: an unknown word after it still refuses the list.
    EXPECT_TRUE(parseScanOptions({"--help", "--bogus-later"}).options.has_value() == false);
    EXPECT_TRUE(parseScanOptions({"--help"}).options->help);
}

} // namespace
