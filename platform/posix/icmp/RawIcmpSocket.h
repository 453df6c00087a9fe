#pragma once
// The package gives the programs the file capability cap_net_raw where
// net.ipv4.ping_group_range keeps users from ICMP datagram sockets. The capability is
// needed for one thing, a raw ICMP socket: the program opens that socket once, at
// start-up, and then gives up every capability, so that nothing it loads later (the
// window system's plugins, libsmbclient and its modules, which the user's environment
// can choose) ever runs with one.
#include "platform/posix/UniqueFd.h"

namespace platform {

// For a process that is not root: opens the raw ICMP socket when the process may hold
// CAP_NET_RAW and ICMP datagram sockets are not allowed, then gives up every
// capability. Root keeps its rights and gets no socket here: it opens one per exchange.
// Empty when no socket was opened; throws std::runtime_error when the capabilities
// cannot be given up.
UniqueFd takeRawIcmpSocket();

} // namespace platform
