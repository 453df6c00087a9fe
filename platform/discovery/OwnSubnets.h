#pragma once
// Announced hosts are taken only from the client's own subnets: any device can answer a
// multicast question or announce itself, and an address it names beyond the LAN (or the
// client's own loopback) is not a neighbour the user browses.
#include "platform/discovery/DiscoveredHost.h"
#include "platform/discovery/Ipv4Subnet.h"

#include <span>
#include <vector>

namespace platform {

bool onOwnSubnet(const Ipv4Address& address, std::span<const Ipv4Subnet> subnets);
// `hosts` without those whose address lies outside every one of `subnets`.
std::vector<DiscoveredHost> onOwnSubnets(std::vector<DiscoveredHost> hosts, std::span<const Ipv4Subnet> subnets);

} // namespace platform
