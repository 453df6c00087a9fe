#pragma once
// Where a metadata Get may go. The transport address comes in a datagram that anyone
// on the link can forge, with any source address: followed blindly, it would make the
// client send HTTP requests to any port of any host it can reach, its own loopback
// services among them. So a Get goes only to the address the answer came from, when
// that is a host of one of the client's own subnets (never a loopback or multicast
// address), and only to a port that WS-Discovery devices serve metadata on (5357, or
// 80 for devices that share a web server).
#include "platform/discovery/HttpMessage.h"
#include "platform/discovery/Ipv4Subnet.h"

#include <span>

namespace platform {

bool wsdGetAllowed(const HttpTarget& target, const Ipv4Address& from, std::span<const Ipv4Subnet> subnets);

} // namespace platform
