#pragma once
// The lines varnolet-scan writes for its results. Text is the bare UNC path: as
// received, for scripts (ended by a NUL instead of a line feed when they need to read
// names that hold line feeds, as find -print0 writes them), or escaped as `ls` shows
// names on a terminal, so that no name acts on it. TSV and JSON Lines are for programs: valid UTF-8 (each byte sequence that
// is not UTF-8 becomes U+FFFD), one record per line.
// - TSV: a header line, then path, host, address, share, kind, size, last write time.
//   A field holding a double quote is quoted, its quotes doubled (as spreadsheets and
//   Python's csv module read tab-separated files); control characters, which could
//   break a record over lines, become U+FFFD.
// - JSON Lines: one object per result with the same members; absent facts are null.
#include "app/ScanResult.h"

#include <optional>
#include <string>
#include <string_view>

enum class ResultFormat { Text, Tsv, Json };

std::optional<ResultFormat> parseResultFormat(std::string_view name);

// The line before the first result, or "" when the format has none.
std::string formatHeader(ResultFormat format);
// How the text format writes a path.
struct TextLayout {
    bool terminal = false; // escaped (ShellEscape.h)
    bool nulEnded = false; // ended by a NUL, not a line feed
};

// One result as one line, newline included; `text` applies to the text format only.
std::string formatResult(const ScanResult& result, ResultFormat format, const TextLayout& text = {});

// `text` with each maximal byte sequence that is not well-formed UTF-8 replaced by U+FFFD.
std::string validUtf8(std::string_view text);
// 100-ns ticks since 1601-01-01 UTC as 2024-03-01T12:30:05Z.
std::string isoTime(std::uint64_t fileTime);
