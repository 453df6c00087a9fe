/*
 * Keeps one non-blocking UDP socket per usable interface and moves datagrams through them. A
 * socket's position in sockets_ is its index throughout: watch() adds descriptors in that order,
 * receive() expects the results in the same order, and the index given to the receiver can be
 * passed to send() to answer through the same interface.
 */
#include "platform/posix/discovery/UdpSockets.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <cstring>

namespace platform {
namespace {

// Datagrams waiting on one socket read per turn of the loop, so a flood on one socket
// cannot keep the loop from its deadline.
constexpr int kReadsPerTurn = 64;

// With sin_port left at 0 the system picks a free port. A socket that cannot be set up fully is
// closed by its UniqueFd and an empty one is returned.
UniqueFd openOn(const in_addr& interface) {
    UniqueFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd) return {};
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr = interface;
    const unsigned char ttl = 1; // the local network only
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
        ::setsockopt(fd.get(), IPPROTO_IP, IP_MULTICAST_IF, &interface, sizeof interface) != 0 ||
        ::setsockopt(fd.get(), IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl) != 0)
        return {};
    return fd;
}

} // namespace

Ipv4Address ipv4Of(const sockaddr_in& address) {
    Ipv4Address out;
    std::memcpy(out.data(), &address.sin_addr.s_addr, out.size());
    return out;
}

// Interfaces that fail are skipped, so an index counts the opened sockets and not the given
// interfaces: if the first of three fails, index 0 is the second interface.
UdpSockets::UdpSockets(const std::vector<in_addr>& interfaces) {
    for (const in_addr& interface : interfaces)
        if (UniqueFd fd = openOn(interface)) sockets_.push_back(std::move(fd));
}

void UdpSockets::multicast(std::string_view datagram, const char* group, std::uint16_t port) const {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    // The group must be a dotted IPv4 address; names are not looked up, and other text sends
    // nothing.
    if (::inet_pton(AF_INET, group, &to.sin_addr) != 1) return;
    for (std::size_t i = 0; i < sockets_.size(); ++i) send(i, datagram, to);
}

void UdpSockets::send(std::size_t index, std::string_view datagram, const sockaddr_in& to) const {
    if (index >= sockets_.size()) return;
    // A send that fails (no route on that interface) leaves that interface out.
    ::sendto(sockets_[index].get(), datagram.data(), datagram.size(), MSG_NOSIGNAL,
             reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

void UdpSockets::watch(std::vector<pollfd>& fds) const {
    for (const UniqueFd& fd : sockets_) fds.push_back({fd.get(), POLLIN, 0});
}

void UdpSockets::receive(std::span<const pollfd> fds, std::size_t maxSize, const Receiver& receiver) const {
    // One byte more than the limit keeps the buffer from being empty when maxSize is 0.
    std::vector<std::uint8_t> buffer(maxSize + 1);
    for (std::size_t i = 0; i < fds.size() && i < sockets_.size(); ++i) {
        if (!(fds[i].revents & POLLIN)) continue;
        for (int reads = 0; reads < kReadsPerTurn; ++reads) {
            sockaddr_in from{};
            socklen_t fromSize = sizeof from;
            // With MSG_TRUNC the real length is returned even if the datagram did not fit, so one
            // of maxSize + 200 bytes is recognised below and dropped, not passed on cut short.
            const ssize_t got = ::recvfrom(sockets_[i].get(), buffer.data(), buffer.size(), MSG_TRUNC,
                                           reinterpret_cast<sockaddr*>(&from), &fromSize);
            // Usually the socket has simply been emptied; other errors also end this socket's
            // turn, and the next socket is read.
            if (got < 0) break;
            if (static_cast<std::size_t>(got) > maxSize || fromSize != sizeof from || from.sin_family != AF_INET)
                continue;
            // The span points into the shared buffer, which the next read overwrites, so a
            // receiver must copy what it wants to keep.
            receiver(i, std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(got)), from);
        }
    }
}

} // namespace platform
