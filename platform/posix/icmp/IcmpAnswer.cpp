#include "platform/posix/icmp/IcmpAnswer.h"

#include <stdexcept>

namespace platform {
namespace {

constexpr std::size_t kIcmpHeaderSize = 8;
constexpr std::size_t kMinIpHeaderSize = 20;
constexpr std::uint8_t kIcmpProtocol = 1;

enum IcmpType : std::uint8_t {
    kEchoReply = 0,
    kDestinationUnreachable = 3,
    kEchoRequest = 8,
    kTimeExceeded = 11,
};

// The header length that an IPv4 header states, in bytes.
std::size_t ipHeaderLength(std::uint8_t versionAndLength) { return std::size_t{versionAndLength & 0x0Fu} * 4; }

bool carriesSequence(std::span<const std::uint8_t> icmp, std::uint16_t sequence) {
    return icmp.size() >= kIcmpHeaderSize && (icmp[6] << 8 | icmp[7]) == sequence;
}

bool quotesIcmpSequence(std::span<const std::uint8_t> quoted, std::uint16_t sequence) {
    if (quoted.size() < kMinIpHeaderSize) return false;
    const std::size_t headerLength = ipHeaderLength(quoted[0]);
    if (headerLength < kMinIpHeaderSize || headerLength > quoted.size() || quoted[9] != kIcmpProtocol) return false;
    return carriesSequence(quoted.subspan(headerLength), sequence);
}

} // namespace

IcmpAnswer classifyIcmpDatagram(std::span<const std::uint8_t> datagram, bool withIpHeader, std::uint16_t sequence) {
    std::size_t headerLength = 0;
    if (withIpHeader) {
        if (datagram.empty()) throw std::runtime_error("Not enough bytes received");
        headerLength = ipHeaderLength(datagram[0]);
        // The kernel never hands a raw socket such a header; it cannot be ours.
        if (headerLength < kMinIpHeaderSize) return IcmpAnswer::Other;
    }
    if (datagram.size() < headerLength + kIcmpHeaderSize) throw std::runtime_error("Not enough bytes received");
    const auto icmp = datagram.subspan(headerLength);
    switch (icmp[0]) {
    case kEchoReply:
    case kEchoRequest:
        return carriesSequence(icmp, sequence) ? IcmpAnswer::Answer : IcmpAnswer::Other;
    case kDestinationUnreachable:
    case kTimeExceeded:
        return quotesIcmpSequence(icmp.subspan(kIcmpHeaderSize), sequence) ? IcmpAnswer::Answer : IcmpAnswer::Other;
    default:
        // A raw socket sees every ICMP datagram the host receives: a redirect, a
        // timestamp request, another program's traffic. None of them is about the probe.
        return IcmpAnswer::Other;
    }
}

IcmpAnswer classifyErrorReport(std::uint8_t reportType, std::span<const std::uint8_t> sentIcmp, std::uint16_t sequence) {
    // A redirect or a source quench about the request leaves it on its way: its
    // answer may still come.
    if (reportType != kDestinationUnreachable && reportType != kTimeExceeded) return IcmpAnswer::Other;
    return carriesSequence(sentIcmp, sequence) ? IcmpAnswer::Answer : IcmpAnswer::Other;
}

} // namespace platform
