#pragma once
// The socket an echo exchange goes over on Linux: an unprivileged ICMP datagram socket
// where net.ipv4.ping_group_range allows one, a raw socket (root or CAP_NET_RAW)
// otherwise.
#include "platform/posix/UniqueFd.h"

#include <optional>

namespace platform {

struct IcmpChannel {
    UniqueFd fd;
    // A datagram socket: the kernel hands it the answers to its own requests alone,
    // without their IP header, and reports unreachable and time-exceeded answers
    // through its error queue. A raw socket reads every ICMP datagram the host gets.
    bool datagram = false;
};

// A datagram socket, else the raw socket `kept` since start-up (takeRawIcmpSocket) made
// as fresh as a new one, else a new raw socket. Throws std::runtime_error "Cannot
// allocate socket." when there is none of them.
IcmpChannel openIcmpChannel(const UniqueFd& kept);

// A socket no other exchange reads from, for exchanges that run side by side: a
// datagram socket, else a new raw socket where the process may open one (root). Nothing
// where neither may be made, as for a program that kept only the raw socket of its
// start-up. A raw socket reads every ICMP datagram the host gets, so exchanges side by
// side on raw sockets need sequence numbers of their own.
std::optional<IcmpChannel> openOwnIcmpChannel();

// A socket can be marked with a pending error that a read would return; this clears
// the mark.
void clearPendingError(int fd);

// Throws std::runtime_error "Socket Error # <error>\r\n<system text>".
[[noreturn]] void throwSocketError(int error);

} // namespace platform
