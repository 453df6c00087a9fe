#pragma once
// One UDP socket per local IPv4 interface, each sending its multicasts out through
// that interface (a host whose only route is its own subnet cannot send to a
// multicast group otherwise), and the datagrams that come back to them.
#include "platform/discovery/transport/Sockets.h"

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
    explicit UdpSockets(const std::vector<Ipv4Subnet>& interfaces);

    bool empty() const { return sockets_.empty(); }
    std::size_t size() const { return sockets_.size(); }
    // Sends `datagram` to `to` through every interface.
    void multicast(std::string_view datagram, const net::Endpoint& to) const;
    // Sends `datagram` through the socket `index` to `to`.
    void send(std::size_t index, std::string_view datagram, const net::Endpoint& to) const;

    void watch(std::vector<net::PollEntry>& entries) const;
    using Receiver = std::function<void(std::size_t index, std::span<const std::uint8_t> datagram,
                                        const net::Endpoint& from)>;
    // Reads what waits on the sockets whose results are in `entries` (as watch() laid
    // them out); datagrams longer than `maxSize` are dropped.
    void receive(std::span<const net::PollEntry> entries, std::size_t maxSize, const Receiver& receiver) const;

private:
    std::vector<net::Socket> sockets_;
};

} // namespace platform
