#include "platform/discovery/WsdGetTarget.h"

#include <algorithm>

namespace platform {
namespace {

constexpr std::uint16_t kWsdMetadataPort = 5357;
constexpr std::uint16_t kHttpPort = 80;

// 127/8 and 0/8 reach the client itself (a connect to 0.0.0.0 goes to loopback);
// from 224 up lie multicast, the reserved block and the broadcast address.
bool neverAHost(const Ipv4Address& address) { return address[0] == 0 || address[0] == 127 || address[0] >= 224; }

} // namespace

bool wsdGetAllowed(const HttpTarget& target, const Ipv4Address& from, std::span<const Ipv4Subnet> subnets) {
    if (target.address != from || neverAHost(from)) return false;
    if (target.port != kWsdMetadataPort && target.port != kHttpPort) return false;
    return std::any_of(subnets.begin(), subnets.end(), [&](const Ipv4Subnet& s) { return inSubnet(s, from); });
}

} // namespace platform
