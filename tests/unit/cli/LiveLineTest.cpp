/*
 * Checks the exact status line liveLine() builds from a state, including how it shows counts and
 * time, cuts to the width and quotes control characters.
 */
#include "app/ScanStatus.h"

#include <gtest/gtest.h>

#include <string>

TEST(LiveLine, ShowsTheHostTheResultsAndTheTimeWithinTheWidth) {
    using std::chrono::seconds;
    const struct {
        // Host number 0 leaves out the "[2/3]" part, and a known total then reads "3 servers". 64
        // seconds give "1:04".
        LiveState state;
        // Counted in characters, not bytes: "[2/3] Probing ПК" fits 16 although it takes 18 bytes
        // in UTF-8.
        std::size_t width;
        const char* line;
    } cases[] = {
        {{"Browsing the network...", "", 0, 0, 0, seconds(1)}, 80, "Browsing the network... | 0 results | 0:01"},
        {{"Browsing the network...", "", 0, 3, 0, seconds(2)}, 80, "Browsing the network... | 3 servers | 0 results | 0:02"},
        {{"Probing PC2", "", 2, 3, 1, seconds(64)}, 80, "[2/3] Probing PC2 | 1 result | 1:04"},
        {{"Probing PC2", "\\\\PC2\\DOCS", 2, 3, 15, seconds(4)}, 80, "[2/3] Probing PC2 \\\\PC2\\DOCS | 15 results | 0:04"},
        {{"Probing PC2", "", 2, 3, 15, seconds(4)}, 12, "[2/3] Probin"},
        {{"Probing ПК2", "", 2, 3, 15, seconds(4)}, 16, "[2/3] Probing ПК"},
        {{"Probing \x1b]0;x\x07", "", 1, 1, 0, seconds(0)}, 80,
         "[1/1] 'Probing '$'\\033'']0;x'$'\\a' | 0 results | 0:00"},
        {{"Probing PC2", "\\\\PC2\\a\r\nb", 2, 3, 0, seconds(0)}, 80,
         "[2/3] Probing PC2 '\\\\PC2\\a'$'\\r\\n''b' | 0 results | 0:00"},
    };
    for (const auto& c : cases) EXPECT_EQ(liveLine(c.state, c.width), c.line);
}
