#include "platform/discovery/DnsMessage.h"

#include <algorithm>

namespace platform {
namespace {

constexpr std::size_t kHeaderSize = 12;
constexpr std::size_t kMaxLabel = 63;
constexpr std::size_t kMaxName = 255;
constexpr std::uint16_t kClassIn = 1;
// Asks for a unicast answer (RFC 6762, 5.4).
constexpr std::uint16_t kUnicastResponse = 0x8000;
constexpr std::uint16_t kResponseBit = 0x8000;

std::uint16_t be16(std::span<const std::uint8_t> d, std::size_t at) {
    return static_cast<std::uint16_t>((d[at] << 8) | d[at + 1]);
}

void put16(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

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
        if ((length & 0xC0) == 0xC0) {
            if (pos + 2 > d.size()) return std::nullopt;
            const std::size_t target = (static_cast<std::size_t>(length & 0x3F) << 8) | d[pos + 1];
            if (target >= pos) return std::nullopt;
            if (!jumped) at = pos + 2;
            jumped = true;
            pos = target;
            continue;
        }
        if ((length & 0xC0) != 0) return std::nullopt;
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

std::vector<std::uint8_t> dnsQuery(std::uint16_t id, const DnsName& name, std::uint16_t type) {
    std::vector<std::uint8_t> out;
    put16(out, id);
    put16(out, 0); // a standard query; mDNS ignores recursion
    put16(out, 1);
    put16(out, 0);
    put16(out, 0);
    put16(out, 0);
    putDnsName(out, name);
    put16(out, type);
    put16(out, kClassIn | kUnicastResponse);
    return out;
}

std::optional<std::vector<DnsRecord>> readDnsAnswer(std::span<const std::uint8_t> d, std::uint16_t id) {
    if (d.size() < kHeaderSize || d.size() > MDNS_MAX_DATAGRAM) return std::nullopt;
    const std::uint16_t flags = be16(d, 2);
    if (be16(d, 0) != id || !(flags & kResponseBit) || ((flags >> 11) & 0x0F) != 0 || (flags & 0x0F) != 0)
        return std::nullopt;
    const std::size_t questions = be16(d, 4);
    const std::size_t answers = be16(d, 6);
    const std::size_t authorities = be16(d, 8);
    const std::size_t additionals = be16(d, 10);
    // A question takes at least 5 bytes and a record 11: counts past what fits are lies.
    if (questions * 5 + (answers + authorities + additionals) * 11 > d.size() - kHeaderSize) return std::nullopt;
    if (answers + authorities + additionals > DNS_MAX_RECORDS) return std::nullopt;

    std::size_t at = kHeaderSize;
    for (std::size_t q = 0; q < questions; ++q) {
        if (!readDnsName(d, at) || at + 4 > d.size()) return std::nullopt;
        at += 4;
    }
    std::vector<DnsRecord> records;
    for (std::size_t r = 0; r < answers + authorities + additionals; ++r) {
        std::optional<DnsName> name = readDnsName(d, at);
        if (!name || at + 10 > d.size()) return std::nullopt;
        const std::uint16_t type = be16(d, at);
        const std::uint16_t length = be16(d, at + 8);
        const std::size_t data = at + 10;
        if (data + length > d.size()) return std::nullopt;
        at = data + length;
        const bool authority = r >= answers && r < answers + authorities;
        if (authority || (be16(d, data - 8) & 0x7FFF) != kClassIn) continue;

        DnsRecord record;
        record.name = std::move(*name);
        record.type = type;
        const std::span<const std::uint8_t> inRecord = d.first(data + length);
        if (type == DNS_TYPE_A) {
            if (length != 4) return std::nullopt;
            std::copy_n(d.begin() + static_cast<std::ptrdiff_t>(data), 4, record.address.begin());
        } else if (type == DNS_TYPE_PTR || type == DNS_TYPE_SRV) {
            std::size_t targetAt = data;
            if (type == DNS_TYPE_SRV) {
                // Priority, weight, port, then the target.
                if (length < 7) return std::nullopt;
                record.port = be16(d, data + 4);
                targetAt = data + 6;
            }
            std::optional<DnsName> target = readDnsName(inRecord, targetAt);
            if (!target || targetAt != data + length) return std::nullopt;
            record.target = std::move(*target);
        } else {
            continue;
        }
        records.push_back(std::move(record));
    }
    return records;
}

} // namespace platform
