/*
 * Reads and writes the fixed DNS header as six big-endian 16-bit fields, and steps over the
 * questions that follow it. A reader calls readDnsHeader first, since it checks the size, then
 * answersQuery, then skipDnsQuestions with an offset that ends on the first record.
 */
#include "platform/discovery/DnsHeader.h"

#include "platform/discovery/DnsName.h"

namespace platform {
namespace {

constexpr std::uint16_t kResponseBit = 0x8000;
constexpr unsigned kOpcodeShift = 11;
constexpr std::uint16_t kOpcodeMask = 0x0F;
constexpr std::uint16_t kRcodeMask = 0x0F;
constexpr std::size_t kQuestionTail = 4; // type and class

} // namespace

std::uint16_t readDns16(std::span<const std::uint8_t> d, std::size_t at) {
    return static_cast<std::uint16_t>((d[at] << 8) | d[at + 1]);
}

void putDns16(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

void putDnsHeader(std::vector<std::uint8_t>& out, const DnsHeader& header) {
    for (const std::uint16_t field :
         {header.id, header.flags, header.questions, header.answers, header.authorities, header.additionals})
        putDns16(out, field);
}

std::optional<DnsHeader> readDnsHeader(std::span<const std::uint8_t> d) {
    if (d.size() < DNS_HEADER_SIZE) return std::nullopt;
    return DnsHeader{readDns16(d, 0), readDns16(d, 2), readDns16(d, 4),
                     readDns16(d, 6), readDns16(d, 8), readDns16(d, 10)};
}

bool answersQuery(const DnsHeader& header, std::uint16_t id) {
    // Flags of 0x8400 pass: the response bit is set, (0x8400 >> 11) & 0x0F is 0 and the low four
    // bits are 0. 0x8403 fails on the last test.
    return header.id == id && (header.flags & kResponseBit) != 0 &&
           ((header.flags >> kOpcodeShift) & kOpcodeMask) == 0 && (header.flags & kRcodeMask) == 0;
}

bool skipDnsQuestions(std::span<const std::uint8_t> d, std::size_t& at, std::size_t count) {
    for (; count > 0; --count) {
        // readDnsName has already moved `at` past the name, so the tail is measured from there. On
        // false, `at` may be left partway through the questions.
        if (!readDnsName(d, at) || at + kQuestionTail > d.size()) return false;
        at += kQuestionTail;
    }
    return true;
}

} // namespace platform
