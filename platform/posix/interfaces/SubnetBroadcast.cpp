/*
 * Filters the interfaces by their flags, then derives each broadcast address by arithmetic on
 * 32-bit numbers whose top byte is the first of the address.
 */
#include "platform/posix/interfaces/SubnetBroadcast.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace platform {
namespace {

std::uint32_t toNumber(const Ipv4Address& address) {
    return std::uint32_t{address[0]} << 24 | std::uint32_t{address[1]} << 16 | std::uint32_t{address[2]} << 8 |
           std::uint32_t{address[3]};
}

Ipv4Address toAddress(std::uint32_t number) {
    return {static_cast<std::uint8_t>(number >> 24), static_cast<std::uint8_t>(number >> 16),
            static_cast<std::uint8_t>(number >> 8), static_cast<std::uint8_t>(number)};
}

} // namespace

std::vector<Ipv4Address> subnetBroadcasts(std::span<const InterfaceAddress> interfaces) {
    std::vector<Ipv4Address> out;
    for (const InterfaceAddress& i : interfaces) {
        if (!i.up || i.loopback || i.pointToPoint || !i.canBroadcast) continue;
        const std::uint32_t hostBits = ~toNumber(i.netmask);
        // A /31 link has two hosts and no broadcast address; a /32 has no neighbours.
        if (std::popcount(hostBits) < 2) continue;
        const Ipv4Address broadcast = toAddress(toNumber(i.address) | hostBits);
        // Two addresses on the same subnet give the same broadcast address, which must be listed
        // once.
        if (std::find(out.begin(), out.end(), broadcast) == out.end()) out.push_back(broadcast);
    }
    return out;
}

} // namespace platform
