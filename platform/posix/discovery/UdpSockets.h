#pragma once
// One UDP socket per local IPv4 interface, each sending its multicasts out through
// that interface (a namespace or host whose only route is its own subnet cannot send
// to a multicast group otherwise), and the datagrams that come back to them.
#include "platform/HostLookup.h"
#include "platform/posix/UniqueFd.h"

#include <netinet/in.h>
#include <poll.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace platform {

class UdpSockets {
public:
    // A socket for each of `interfaces` that can be set up; none when none can.
    explicit UdpSockets(const std::vector<in_addr>& interfaces);

    bool empty() const { return sockets_.empty(); }
    std::size_t size() const { return sockets_.size(); }
    // Sends `datagram` to `group`:`port` through every interface.
    void multicast(std::string_view datagram, const char* group, std::uint16_t port) const;
    // Sends `datagram` through the socket `index` to `to`.
    void send(std::size_t index, std::string_view datagram, const sockaddr_in& to) const;

    void watch(std::vector<pollfd>& fds) const;
    using Receiver = std::function<void(std::size_t index, std::span<const std::uint8_t> datagram,
                                        const sockaddr_in& from)>;
    // Reads what waits on the sockets whose results are in `fds` (as watch() added them);
    // datagrams longer than `maxSize` are dropped.
    void receive(std::span<const pollfd> fds, std::size_t maxSize, const Receiver& receiver) const;

private:
    std::vector<UniqueFd> sockets_;
};

Ipv4Address ipv4Of(const sockaddr_in& address);

} // namespace platform
