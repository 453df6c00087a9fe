/*
 * Builds the request as one fixed-size array: header fields first, then the data, and the checksum
 * last because it covers all the rest.
 */
#include "platform/posix/icmp/IcmpEchoRequest.h"

namespace platform {
namespace {

constexpr std::uint8_t kEchoRequestType = 8;

void putBigEndian(std::uint8_t* at, std::uint16_t value) {
    at[0] = static_cast<std::uint8_t>(value >> 8);
    at[1] = static_cast<std::uint8_t>(value);
}

} // namespace

// Carries out of the low 16 bits are added back until none is left: FF FF 00 01 sums to 0x10000,
// folds to 0x0001, and gives 0xFFFE.
std::uint16_t internetChecksum(std::span<const std::uint8_t> bytes) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        sum += static_cast<std::uint32_t>(bytes[i]) << 8;
        if (i + 1 < bytes.size()) sum += bytes[i + 1];
    }
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum);
}

std::array<std::uint8_t, kEchoRequestSize> makeEchoRequest(std::uint16_t identifier, std::uint16_t sequence) {
    std::array<std::uint8_t, kEchoRequestSize> packet{};
    packet[0] = kEchoRequestType;
    putBigEndian(&packet[4], identifier);
    putBigEndian(&packet[6], sequence);
    // A recognisable filler in a capture: 'A' to 'Z', then 'a' onwards.
    for (std::size_t i = 0; i < kEchoDataSize; ++i)
        packet[kEchoHeaderSize + i] = static_cast<std::uint8_t>(i < 26 ? 'A' + i : 'a' + (i - 26));
    // The checksum field is still zero here, as the sum requires.
    putBigEndian(&packet[2], internetChecksum(packet));
    return packet;
}

} // namespace platform
