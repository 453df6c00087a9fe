/*
 * Converts names between wire bytes, a vector of labels and dotted text. readDnsName follows
 * compression pointers, while putDnsName writes each label out in full. Both functions that
 * produce a name count its wire length from 1, for the closing zero, and add 1 plus the size of
 * each label, so the same limit holds for names read and names typed.
 */
#include "platform/discovery/DnsName.h"

#include <algorithm>

namespace platform {
namespace {

constexpr std::size_t kMaxLabel = 63;
constexpr std::size_t kMaxName = 255;
constexpr std::uint8_t kLabelTypeMask = 0xC0;
constexpr std::uint8_t kPointer = 0xC0;
// A pointer's offset: its own low six bits, then the next byte.
constexpr std::uint8_t kOffsetHigh = 0x3F;

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

} // namespace

std::optional<DnsName> readDnsName(std::span<const std::uint8_t> d, std::size_t& at) {
    DnsName name;
    std::size_t pos = at;
    std::size_t wire = 1; // the closing zero
    bool jumped = false;
    for (;;) {
        if (pos >= d.size()) return std::nullopt;
        const std::uint8_t length = d[pos];
        if ((length & kLabelTypeMask) == kPointer) {
            if (pos + 2 > d.size()) return std::nullopt;
            // The bytes 0xC0 0x0C give (0 << 8) | 12 = 12, the first byte after the header.
            const std::size_t target = (static_cast<std::size_t>(length & kOffsetHigh) << 8) | d[pos + 1];
            // Pointers that lead straight to pointers move strictly backwards. One that leads back
            // to labels just before it can be met again, but each lap adds at least 2 to `wire`,
            // so the 255-byte limit ends the loop.
            if (target >= pos) return std::nullopt;
            // The stored name ends at its first pointer; later jumps must not move `at`.
            if (!jumped) at = pos + 2;
            jumped = true;
            pos = target;
            continue;
        }
        // Refuses the top bits 01 and 10, so a length that gets past here is at most 63.
        if ((length & kLabelTypeMask) != 0) return std::nullopt;
        // A lone zero yields an empty name, which is a result and not a failure.
        if (length == 0) {
            if (!jumped) at = pos + 1;
            return name;
        }
        wire += 1 + length;
        if (wire > kMaxName || pos + 1 + length > d.size()) return std::nullopt;
        name.emplace_back(d.begin() + static_cast<std::ptrdiff_t>(pos + 1),
                          d.begin() + static_cast<std::ptrdiff_t>(pos + 1 + length));
        pos += 1 + length;
    }
}

void putDnsName(std::vector<std::uint8_t>& out, const DnsName& name) {
    for (const std::string& label : name) {
        out.push_back(static_cast<std::uint8_t>(label.size()));
        out.insert(out.end(), label.begin(), label.end());
    }
    out.push_back(0);
}

std::optional<DnsName> dnsNameFromText(std::string_view text) {
    DnsName name;
    // For `a.local` this ends at 1 + 2 + 6 = 9.
    std::size_t wire = 1;
    while (!text.empty()) {
        const std::size_t dot = text.find('.');
        const std::string_view label = text.substr(0, dot);
        if (label.empty() || label.size() > kMaxLabel) return std::nullopt;
        wire += 1 + label.size();
        name.emplace_back(label);
        if (dot == std::string_view::npos) break;
        text.remove_prefix(dot + 1);
        if (text.empty()) return std::nullopt; // a closing dot leaves an empty label
    }
    if (name.empty() || wire > kMaxName) return std::nullopt;
    return name;
}

bool sameDnsName(const DnsName& a, const DnsName& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const std::string& x, const std::string& y) {
        return std::equal(x.begin(), x.end(), y.begin(), y.end(), [](char p, char q) { return lower(p) == lower(q); });
    });
}

} // namespace platform
