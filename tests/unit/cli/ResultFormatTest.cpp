/*
 * Pins the exact bytes produced when a scan result is written as text, TSV or JSON. Each test runs
 * a table of inputs through the formatting functions and compares whole strings, separators and
 * endings included, so a single changed byte fails here. The tables cover separate concerns:
 * repairing text that is not UTF-8, laying out and escaping one record per format, and turning a
 * 64-bit file time into a UTC string. The tests share only constant data and a small builder, so
 * they can run in any order.
 */
#include "app/ResultFormat.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr const char* kFffd = "\xEF\xBF\xBD";

// Only the path varies. Size and time are fixed, so every expected file row can carry the same 16
// and 2024-03-01T12:30:05Z.
ScanResult file(std::string path) {
    return ScanResult{std::move(path), "PC1", "198.18.0.11", "DOCS", ScanResult::Kind::File, 16,
                      133'537'698'050'000'000};
}

} // namespace

// One replacement stands for the longest run of bytes that could still begin a valid character. E2
// 82 is such a beginning, so with x after it the two bytes give one mark; 80 may not follow E0, so
// E0 80 AF gives three.
TEST(ResultFormat, InvalidUtf8BecomesOneReplacementPerMaximalSubpart) {
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"plain", "plain"},
        {"Годовой отчёт", "Годовой отчёт"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},             // a four-byte character
        {"a\xFF" "b", std::string("a") + kFffd + "b"},          // a byte that never starts one
        {"\xC0\xAF", std::string(kFffd) + kFffd},               // overlong: each byte alone
        {"\xE0\x80\xAF", std::string(kFffd) + kFffd + kFffd},
        {"\xED\xA0\x80", std::string(kFffd) + kFffd + kFffd},   // a surrogate
        {"\xF4\x90\x80\x80", std::string(kFffd) + kFffd + kFffd + kFffd}, // above U+10FFFF
        {"\xE2\x82" "x", std::string(kFffd) + "x"},             // cut short: one for both bytes
        {"\xF0\x9F\x98", kFffd},                                // cut short at the end
        {"1251: \xCF\xF0\xE8", std::string("1251: ") + kFffd + kFffd + kFffd},
    };
    for (const auto& c : cases) EXPECT_EQ(validUtf8(c.in), c.out) << c.in;
}

TEST(ResultFormat, EachFormatWritesOneLinePerResult) {
    const ScanResult share{"\\\\PC1\\LASER", "PC1", "198.18.0.11", "LASER", ScanResult::Kind::Printer, {}, {}};
    // Address, kind, size and time are all absent, which JSON writes as null. TSV, as the printer
    // row shows, leaves such a field empty but keeps its tab, so the columns stay in place.
    const ScanResult unknown{"\\\\PC9\\X", "PC9", {}, "X", {}, {}, {}};
    const struct {
        ScanResult result;
        ResultFormat format;
        std::string line;
    } cases[] = {
        {share, ResultFormat::Text, "\\\\PC1\\LASER\n"},
        {share, ResultFormat::Tsv, "\\\\PC1\\LASER\tPC1\t198.18.0.11\tLASER\tprinter\t\t\n"},
        {share, ResultFormat::Json,
         R"({"path":"\\\\PC1\\LASER","host":"PC1","address":"198.18.0.11","share":"LASER","kind":"printer","size":null,"last_write_time":null})"
         "\n"},
        {unknown, ResultFormat::Json,
         R"({"path":"\\\\PC9\\X","host":"PC9","address":null,"share":"X","kind":null,"size":null,"last_write_time":null})"
         "\n"},
        {file("\\\\PC1\\DOCS\\a.txt"), ResultFormat::Tsv,
         "\\\\PC1\\DOCS\\a.txt\tPC1\t198.18.0.11\tDOCS\tfile\t16\t2024-03-01T12:30:05Z\n"},
        // Names as the network may give them: the text format passes them on as they are.
        {file("\\\\PC1\\DOCS\\a\tb\nc"), ResultFormat::Text, "\\\\PC1\\DOCS\\a\tb\nc\n"},
        {file("\\\\PC1\\DOCS\\a\tb\nc\x7F"), ResultFormat::Tsv,
         std::string("\\\\PC1\\DOCS\\a") + kFffd + "b" + kFffd + "c" + kFffd +
             "\tPC1\t198.18.0.11\tDOCS\tfile\t16\t2024-03-01T12:30:05Z\n"},
        {file("\\\\PC1\\DOCS\\\"q\"\xFF"), ResultFormat::Tsv,
         std::string("\"\\\\PC1\\DOCS\\\"\"q\"\"") + kFffd + "\"\tPC1\t198.18.0.11\tDOCS\tfile\t16\t2024-03-01T12:30:05Z\n"},
        {file("\\\\PC1\\DOCS\\\"a\tb\nc\x01\x7F\xFF"), ResultFormat::Json,
         std::string(R"({"path":"\\\\PC1\\DOCS\\\"a\tb\nc\u0001)") + "\x7F" + kFffd +
             R"(","host":"PC1","address":"198.18.0.11","share":"DOCS","kind":"file","size":16,"last_write_time":"2024-03-01T12:30:05Z"})"
             "\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatResult(c.result, c.format), c.line) << c.result.path;
    EXPECT_EQ(formatHeader(ResultFormat::Tsv), "path\thost\taddress\tshare\tkind\tsize\tlast_write_time\n");
    EXPECT_EQ(formatHeader(ResultFormat::Json), "");
}

TEST(ResultFormat, TextIsEscapedOnATerminalAndExactForScripts) {
    const ScanResult plain = file("\\\\PC1\\DOCS\\a.txt");
    const ScanResult hostile = file("\\\\PC1\\DOCS\\a\nb\x1b[2J");
    const struct {
        const ScanResult& result;
        // The first flag means the text goes to a terminal and turns escaping on; the second ends
        // the record with a NUL instead of a line feed. Each acts without regard to the other.
        TextLayout layout;
        std::string written;
    } cases[] = {
        {plain, {true, false}, "\\\\PC1\\DOCS\\a.txt\n"},
        {plain, {false, true}, std::string("\\\\PC1\\DOCS\\a.txt") + '\0'},
        {hostile, {true, false}, "'\\\\PC1\\DOCS\\a'$'\\n''b'$'\\033''[2J'\n"},
        {hostile, {false, false}, "\\\\PC1\\DOCS\\a\nb\x1b[2J\n"},
        {hostile, {false, true}, std::string("\\\\PC1\\DOCS\\a\nb\x1b[2J") + '\0'},
        // A terminal is for reading: what reaches it is escaped whatever the ending.
        {hostile, {true, true}, std::string("'\\\\PC1\\DOCS\\a'$'\\n''b'$'\\033''[2J'") + '\0'},
    };
    for (const auto& c : cases) EXPECT_EQ(formatResult(c.result, ResultFormat::Text, c.layout), c.written) << c.written;
    // The other formats escape in their own way, wherever they go.
    EXPECT_EQ(formatResult(hostile, ResultFormat::Tsv, {true, false}), formatResult(hostile, ResultFormat::Tsv));
}

// File times count ticks of 100 nanoseconds from 1601. Between 1601 and 1970 lie 11,644,473,600
// seconds, which times ten million gives the first value.
TEST(ResultFormat, FileTimesAreUtcSeconds) {
    EXPECT_EQ(isoTime(116'444'736'000'000'000), "1970-01-01T00:00:00Z");
    // This is 12:30:05 plus 9,999,999 ticks, one tick short of the next second: the fraction is
    // cut off, not rounded.
    EXPECT_EQ(isoTime(133'537'698'059'999'999), "2024-03-01T12:30:05Z");
    EXPECT_EQ(isoTime(1), "1601-01-01T00:00:00Z");
}
