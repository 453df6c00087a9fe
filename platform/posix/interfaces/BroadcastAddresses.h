#pragma once
// Where a broadcast on each local IPv4 network goes: the machine's interfaces, read
// with getifaddrs, put through subnetBroadcasts.
#include <netinet/in.h>

#include <cstdint>
#include <vector>

namespace platform {

// The subnet broadcast address and `port` of every IPv4 subnet the machine is on,
// as subnetBroadcasts picks them; empty when the interfaces cannot be read.
std::vector<sockaddr_in> localBroadcastAddresses(std::uint16_t port);

} // namespace platform
