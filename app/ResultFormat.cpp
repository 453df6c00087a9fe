/*
 * Turns a described scan result into one record of text, TSV or JSON, and reads the format's name
 * from the command line. Both machine formats pass each string taken from the network through
 * validUtf8 before adding their own quoting, while the text format works on the path alone. Absent
 * facts become empty fields in TSV and null in JSON. Nothing here keeps state, so the functions
 * can be called in any order, but the header has to be written before the first record.
 */
#include "app/ResultFormat.h"

#include "app/ShellEscape.h"
#include "app/Utf8Sequence.h"

#include <array>
#include <cstdio>
#include <ctime>

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD"; // U+FFFD

bool isControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// Replaces control characters first, which also removes tabs and line feeds. After that a double
// quote is the one character that calls for quoting: a"b becomes "a""b", and a field without one
// is returned bare.
std::string tsvField(std::string_view raw) {
    std::string text;
    for (const char c : validUtf8(raw)) {
        if (isControl(static_cast<unsigned char>(c))) {
            text += kReplacement;
        } else {
            text += c;
        }
    }
    if (text.find('"') == std::string::npos) return text;
    std::string quoted = "\"";
    for (const char c : text) {
        quoted += c;
        if (c == '"') quoted += '"';
    }
    return quoted + '"';
}

std::string jsonString(std::string_view raw) {
    std::string text = "\"";
    for (const char c : validUtf8(raw)) {
        // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would pass the test for
        // values below 0x20. The unsigned copy prevents that.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"': text += "\\\""; break;
        case '\\': text += "\\\\"; break;
        case '\n': text += "\\n"; break;
        case '\r': text += "\\r"; break;
        case '\t': text += "\\t"; break;
        case '\b': text += "\\b"; break;
        case '\f': text += "\\f"; break;
        default:
            if (byte < 0x20) {
                std::array<char, 8> escaped{};
                std::snprintf(escaped.data(), escaped.size(), "\\u%04x", byte);
                text += escaped.data();
            } else {
                text += c;
            }
        }
    }
    return text + '"';
}

const char* kindName(ScanResult::Kind kind) {
    switch (kind) {
    case ScanResult::Kind::Disk: return "disk";
    case ScanResult::Kind::Printer: return "printer";
    case ScanResult::Kind::File: return "file";
    case ScanResult::Kind::Folder: return "folder";
    }
    // Reached only by a value outside the enumeration.
    return "";
}

} // namespace

std::optional<ResultFormat> parseResultFormat(std::string_view name) {
    if (name == "text") return ResultFormat::Text;
    if (name == "tsv") return ResultFormat::Tsv;
    if (name == "json") return ResultFormat::Json;
    return std::nullopt;
}

std::string validUtf8(std::string_view text) {
    std::string valid;
    valid.reserve(text.size());
    while (!text.empty()) {
        const Utf8Sequence sequence = firstUtf8Sequence(text);
        if (sequence.wellFormed) {
            valid += text.substr(0, sequence.length);
        } else {
            valid += kReplacement;
        }
        // The loop depends on firstUtf8Sequence giving a length of at least 1 for text that is not
        // empty. With a length of 0 it would never end.
        text.remove_prefix(sequence.length);
    }
    return valid;
}

std::string isoTime(std::uint64_t fileTime) {
    constexpr std::int64_t kTicksPerSecond = 10'000'000;
    constexpr std::int64_t kSecondsFrom1601To1970 = 11'644'473'600;
    // The division drops fractions of a second and makes the value small enough for a signed
    // integer. The subtraction is then signed, so times before 1970 come out negative instead of
    // wrapping. For example, 116444736000000000 ticks are 11644473600 seconds, which gives 0, or
    // 1970-01-01T00:00:00Z.
    const std::time_t seconds = static_cast<std::time_t>(static_cast<std::int64_t>(fileTime / kTicksPerSecond) -
                                                         kSecondsFrom1601To1970);
    std::tm utc{};
    std::array<char, 32> text{};
    // A year that gmtime_r cannot represent, or a text that does not fit the buffer, gives an
    // empty string.
    if (!gmtime_r(&seconds, &utc) || std::strftime(text.data(), text.size(), "%Y-%m-%dT%H:%M:%SZ", &utc) == 0)
        return {};
    return text.data();
}

std::string formatHeader(ResultFormat format) {
    if (format == ResultFormat::Tsv) return "path\thost\taddress\tshare\tkind\tsize\tlast_write_time\n";
    return {};
}

std::string formatResult(const ScanResult& r, ResultFormat format, const TextLayout& text) {
    const std::string kind = r.kind ? kindName(*r.kind) : "";
    const std::string size = r.size ? std::to_string(*r.size) : "";
    const std::string time = r.lastWriteTime ? isoTime(*r.lastWriteTime) : "";
    switch (format) {
    // The ending is added as a char, so a NUL becomes part of the string and counts in its size.
    // The caller must write by size, not up to the first NUL.
    case ResultFormat::Text: return (text.terminal ? shellEscaped(r.path) : r.path) + (text.nulEnded ? '\0' : '\n');
    // Kind, size and time go in without tsvField because they are fixed words, digits and an ISO
    // time, which hold no quote or control character.
    case ResultFormat::Tsv:
        return tsvField(r.path) + '\t' + tsvField(r.host) + '\t' + tsvField(r.address.value_or("")) + '\t' +
               tsvField(r.share) + '\t' + kind + '\t' + size + '\t' + time + '\n';
    case ResultFormat::Json: {
        // The flag decides on null, not the text, so an absent fact stays distinct from an empty
        // one. The size is written apart from this, as a bare number.
        const auto orNull = [](const std::string& text, bool present) { return present ? jsonString(text) : "null"; };
        return "{\"path\":" + jsonString(r.path) + ",\"host\":" + jsonString(r.host) +
               ",\"address\":" + orNull(r.address.value_or(""), r.address.has_value()) +
               ",\"share\":" + jsonString(r.share) + ",\"kind\":" + orNull(kind, r.kind.has_value()) +
               ",\"size\":" + (r.size ? size : "null") +
               ",\"last_write_time\":" + orNull(time, r.lastWriteTime.has_value()) + "}\n";
    }
    }
    return r.path + '\n';
}
