#pragma once
// The ICMP echo request (RFC 792) that the probe sends.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace platform {

constexpr std::size_t kEchoHeaderSize = 8;
constexpr std::size_t kEchoDataSize = 44;
constexpr std::size_t kEchoRequestSize = kEchoHeaderSize + kEchoDataSize;

// The Internet checksum (RFC 1071) of `bytes`: the one's complement of the one's
// complement sum of their 16-bit big-endian words, an odd last byte padded with zero.
std::uint16_t internetChecksum(std::span<const std::uint8_t> bytes);

// Type 8, code 0, the identifier and sequence number in network order, 44 fixed data
// bytes, and the checksum over it all.
std::array<std::uint8_t, kEchoRequestSize> makeEchoRequest(std::uint16_t identifier, std::uint16_t sequence);

} // namespace platform
