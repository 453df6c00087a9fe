#pragma once
// Which ICMP datagram answers an echo request with a given sequence number.
#include <cstdint>
#include <span>

namespace platform {

enum class IcmpAnswer {
    Answer, // the reply or report about this request
    Other,  // something else: keep waiting
};

// `datagram` is what one read returned: the IP header first when `withIpHeader` (a raw
// socket), the ICMP message alone otherwise (a datagram socket). Echo replies and
// echo requests with the sequence number are answers, and so are destination-
// unreachable and time-exceeded reports whose quoted ICMP header carries it. Every
// other datagram, of any type, from any host, is Other: noise on the network never
// ends a probe. Throws std::runtime_error "Not enough bytes received" when the
// datagram is shorter than its IP header and an ICMP header, which the probe cannot read.
IcmpAnswer classifyIcmpDatagram(std::span<const std::uint8_t> datagram, bool withIpHeader, std::uint16_t sequence);

// A report from the error queue of a datagram socket: the ICMP type of the report
// and the copy of the sent message it is about. Unreachable and time-exceeded reports
// about this request are answers; every other report is Other.
IcmpAnswer classifyErrorReport(std::uint8_t reportType, std::span<const std::uint8_t> sentIcmp, std::uint16_t sequence);

} // namespace platform
