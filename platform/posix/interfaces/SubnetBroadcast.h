#pragma once
// Where a broadcast on each local IPv4 subnet goes, worked out from the interfaces'
// addresses and netmasks alone. The broadcast address an interface reports is not
// used: an address added without one (`ip addr add A/24 dev X`) reports the address
// itself there.
#include "platform/HostLookup.h"

#include <span>
#include <vector>

namespace platform {

// One IPv4 address of one interface, with what the interface's flags say of it.
struct InterfaceAddress {
    Ipv4Address address{};
    Ipv4Address netmask{};
    bool up = false;
    bool loopback = false;
    bool pointToPoint = false;
    bool canBroadcast = false; // the link carries broadcasts at all
};

// The subnet broadcast address (address with every host bit set) of each address
// that is on an interface that is up, not loopback, not point-to-point and can
// broadcast, on a subnet with room for a broadcast address (not /31 or /32). One
// entry per broadcast address, in the order the interfaces come.
std::vector<Ipv4Address> subnetBroadcasts(std::span<const InterfaceAddress> interfaces);

} // namespace platform
