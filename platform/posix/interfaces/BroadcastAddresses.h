#pragma once
// Where a broadcast on each local IPv4 network goes.
#include <netinet/in.h>

#include <cstdint>
#include <vector>

namespace platform {

// The broadcast address and `port` of every IPv4 interface that is up and can
// broadcast; loopback is left out.
std::vector<sockaddr_in> localBroadcastAddresses(std::uint16_t port);

} // namespace platform
