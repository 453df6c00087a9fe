#pragma once
// The twelve bytes that open a DNS message and a NetBIOS name service packet alike
// (RFC 1035, 4.1.1; RFC 1002, 4.2.1.1), the questions after them, and the 16-bit fields
// in network order that both formats use. Pure functions over bytes.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace platform {

inline constexpr std::size_t DNS_HEADER_SIZE = 12;

struct DnsHeader {
    std::uint16_t id = 0;
    std::uint16_t flags = 0;
    std::uint16_t questions = 0;
    std::uint16_t answers = 0;
    std::uint16_t authorities = 0;
    std::uint16_t additionals = 0;
};

// The 16-bit field at `at`; the caller has checked that two bytes are there.
std::uint16_t readDns16(std::span<const std::uint8_t> message, std::size_t at);
void putDns16(std::vector<std::uint8_t>& out, std::uint16_t value);

void putDnsHeader(std::vector<std::uint8_t>& out, const DnsHeader& header);
// The header at the start of `message`; nothing when the message is shorter.
std::optional<DnsHeader> readDnsHeader(std::span<const std::uint8_t> message);
// Whether `header` is a successful answer to the query `id`: a response, opcode 0
// (a query), response code 0.
bool answersQuery(const DnsHeader& header, std::uint16_t id);

// Moves `at` past `count` questions (a name, a type and a class). False when one does
// not fit in the message.
bool skipDnsQuestions(std::span<const std::uint8_t> message, std::size_t& at, std::size_t count);

} // namespace platform
