#pragma once
// The local IPv4 interfaces a multicast query goes out on.
#include <netinet/in.h>

#include <vector>

namespace platform {

// The address of every interface that is up, can multicast and has an IPv4 address,
// each once; loopback is left out.
std::vector<in_addr> multicastInterfaceAddresses();

} // namespace platform
