/*
 * Builds a one-question query and turns the bytes of an answer into a list of typed records.
 * readDnsAnswer works from front to back: size and header checks, the questions, then one loop
 * over the records of all three sections, with a single offset carried from record to record. A
 * record that runs out of bounds discards the whole answer, while records of the authority
 * section, or of another class or type, are passed over.
 */
#include "platform/discovery/DnsMessage.h"

#include "platform/discovery/DnsHeader.h"

#include <algorithm>

namespace platform {
namespace {

constexpr std::uint16_t kClassIn = 1;
// Asks for a unicast answer (RFC 6762, 5.4).
constexpr std::uint16_t kUnicastResponse = 0x8000;
// A question takes at least 5 bytes and a record 11.
constexpr std::size_t kMinQuestion = 5;
constexpr std::size_t kMinRecord = 11;

} // namespace

std::vector<std::uint8_t> dnsQuery(std::uint16_t id, const DnsName& name, std::uint16_t type) {
    std::vector<std::uint8_t> out;
    putDnsHeader(out, {.id = id, .flags = 0, .questions = 1}); // a standard query; mDNS ignores recursion
    putDnsName(out, name);
    putDns16(out, type);
    // 1 | 0x8000 goes out as the bytes 0x80 0x01.
    putDns16(out, kClassIn | kUnicastResponse);
    return out;
}

std::optional<std::vector<DnsRecord>> readDnsAnswer(std::span<const std::uint8_t> d, std::uint16_t id) {
    if (d.size() > MDNS_MAX_DATAGRAM) return std::nullopt;
    const std::optional<DnsHeader> header = readDnsHeader(d);
    if (!header || !answersQuery(*header, id)) return std::nullopt;
    // One question and two answers need at least 1 * 5 + 2 * 11 = 27 bytes after the header, so a
    // message of 38 bytes, with 26 left, is refused below.
    const std::size_t answers = header->answers;
    const std::size_t authorities = header->authorities;
    const std::size_t additionals = header->additionals;
    // Counts past what fits are lies.
    if (header->questions * kMinQuestion + (answers + authorities + additionals) * kMinRecord >
        d.size() - DNS_HEADER_SIZE)
        return std::nullopt;
    if (answers + authorities + additionals > DNS_MAX_RECORDS) return std::nullopt;

    std::size_t at = DNS_HEADER_SIZE;
    if (!skipDnsQuestions(d, at, header->questions)) return std::nullopt;
    std::vector<DnsRecord> records;
    for (std::size_t r = 0; r < answers + authorities + additionals; ++r) {
        std::optional<DnsName> name = readDnsName(d, at);
        // Type (2), class (2), time to live (4) and data length (2) follow the name: ten bytes.
        if (!name || at + 10 > d.size()) return std::nullopt;
        const std::uint16_t type = readDns16(d, at);
        const std::uint16_t length = readDns16(d, at + 8);
        const std::size_t data = at + 10;
        if (data + length > d.size()) return std::nullopt;
        // Moved on before any `continue`, so a skipped record still leaves `at` on the next one.
        at = data + length;
        const bool authority = r >= answers && r < answers + authorities;
        // data - 8 is the class field. mDNS uses its top bit as the cache-flush flag, so 0x8001
        // still counts as class IN.
        if (authority || (readDns16(d, data - 8) & 0x7FFF) != kClassIn) continue;

        DnsRecord record;
        record.name = std::move(*name);
        record.type = type;
        // Starts at the message's first byte, so compression pointers can reach earlier names, but
        // ends with this record, so the target cannot run into the next one.
        const std::span<const std::uint8_t> inRecord = d.first(data + length);
        if (type == DNS_TYPE_A) {
            if (length != 4) return std::nullopt;
            std::copy_n(d.begin() + static_cast<std::ptrdiff_t>(data), 4, record.address.begin());
        } else if (type == DNS_TYPE_PTR || type == DNS_TYPE_SRV) {
            std::size_t targetAt = data;
            if (type == DNS_TYPE_SRV) {
                // Priority, weight, port, then the target.
                if (length < 7) return std::nullopt;
                record.port = readDns16(d, data + 4);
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
