#include "platform/discovery/OwnSubnets.h"

#include <algorithm>

namespace platform {

bool onOwnSubnet(const Ipv4Address& address, std::span<const Ipv4Subnet> subnets) {
    // 0/8 and 127/8 reach the client itself; from 224 up lie multicast and broadcast.
    if (address[0] == 0 || address[0] == 127 || address[0] >= 224) return false;
    return std::any_of(subnets.begin(), subnets.end(), [&](const Ipv4Subnet& s) { return inSubnet(s, address); });
}

std::vector<DiscoveredHost> onOwnSubnets(std::vector<DiscoveredHost> hosts, std::span<const Ipv4Subnet> subnets) {
    std::erase_if(hosts, [&](const DiscoveredHost& host) { return !onOwnSubnet(host.address, subnets); });
    return hosts;
}

} // namespace platform
