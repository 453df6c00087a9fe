#pragma once
// One of the client's own IPv4 subnets: an interface's address and its mask.
#include "platform/HostLookup.h"

namespace platform {

struct Ipv4Subnet {
    Ipv4Address address{};
    Ipv4Address mask{};
    bool operator==(const Ipv4Subnet&) const = default;
};

inline bool inSubnet(const Ipv4Subnet& subnet, const Ipv4Address& address) {
    for (std::size_t i = 0; i < address.size(); ++i)
        if ((address[i] & subnet.mask[i]) != (subnet.address[i] & subnet.mask[i])) return false;
    return true;
}

} // namespace platform
