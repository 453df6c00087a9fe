#include "platform/WildcardMatch.h"

#include <string>

namespace platform {
namespace {

// Decodes UTF-8; a byte that starts no valid sequence stands for itself.
std::u32string decode(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        bool valid = length > 0 && i + length <= text.size();
        char32_t code = length == 1 ? lead : length == 2 ? (lead & 0x1F) : length == 3 ? (lead & 0x0F) : (lead & 0x07);
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        if (!valid) {
            out.push_back(lead);
            ++i;
            continue;
        }
        out.push_back(code);
        i += length;
    }
    return out;
}

// Upper to lower case for the scripts that share names on a Windows network in
// practice: Latin, Latin-1, Greek and Cyrillic.
char32_t fold(char32_t c) {
    if ((c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB && c != 0x3A2) ||
        (c >= 0x410 && c <= 0x42F))
        return c + 32;
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    return c;
}

// `?` runs at the end of the mask, or just before a dot, also match fewer characters.
bool shortQuestionMark(const std::u32string& mask, std::size_t at) {
    std::size_t end = at;
    while (end < mask.size() && mask[end] == U'?') ++end;
    return end == mask.size() || mask[end] == U'.';
}

bool match(const std::u32string& mask, std::size_t m, const std::u32string& name, std::size_t n) {
    while (m < mask.size()) {
        const char32_t c = mask[m];
        if (c == U'*') {
            while (m < mask.size() && mask[m] == U'*') ++m;
            if (m == mask.size()) return true;
            for (std::size_t k = n; k <= name.size(); ++k)
                if (match(mask, m, name, k)) return true;
            return false;
        }
        if (c == U'?') {
            if (!shortQuestionMark(mask, m)) return n < name.size() && match(mask, m + 1, name, n + 1);
            // Before a dot or at the end it takes one character other than a dot,
            // or none where the name has a dot or ends.
            if (n < name.size() && name[n] != U'.') return match(mask, m + 1, name, n + 1);
            return match(mask, m + 1, name, n);
        }
        if (n == name.size() || fold(c) != fold(name[n])) return false;
        ++m;
        ++n;
    }
    return n == name.size();
}

} // namespace

bool wildcardMatch(std::string_view mask, std::string_view name) {
    if (mask.empty()) return false;
    if (mask == "*.*" || mask == "*") return true;
    const std::u32string m = decode(mask);
    const std::u32string n = decode(name);
    // A final dot stands for "no extension": the rest must match a name without one.
    if (m.size() >= 2 && m.back() == U'.' && m[m.size() - 2] != U'.') {
        const std::u32string stem = m.substr(0, m.size() - 1);
        if (stem.find(U'.') == std::u32string::npos && n.find(U'.') != std::u32string::npos) return false;
        return match(stem, 0, n, 0);
    }
    // "x*.*" and the like: a trailing ".*" also matches names without a dot.
    if (m.size() >= 2 && m[m.size() - 2] == U'.' && m.back() == U'*' &&
        match(m.substr(0, m.size() - 2), 0, n, 0))
        return true;
    return match(m, 0, n, 0);
}

} // namespace platform
