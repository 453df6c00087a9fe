/*
 * Sends datagrams out through one socket per interface and hands what comes back to a callback.
 * Positions tie the steps together: a socket's index is also that of its poll entry, and the
 * receiver gets it to answer through the same interface.
 */
#include "platform/discovery/transport/UdpSockets.h"

namespace platform {
namespace {

// Datagrams read from one socket per turn of the loop, so that a flood on one socket
// cannot keep the loop from its deadline.
constexpr int kReadsPerTurn = 64;

} // namespace

UdpSockets::UdpSockets(const std::vector<Ipv4Subnet>& interfaces) {
    // An interface whose socket cannot be opened is skipped, so a socket's index need not be its
    // interface's.
    for (const Ipv4Subnet& interface : interfaces)
        if (net::Socket socket = net::openUdpOn(interface.address)) sockets_.push_back(std::move(socket));
}

void UdpSockets::multicast(std::string_view datagram, const net::Endpoint& to) const {
    for (std::size_t i = 0; i < sockets_.size(); ++i) send(i, datagram, to);
}

void UdpSockets::send(std::size_t index, std::string_view datagram, const net::Endpoint& to) const {
    if (index < sockets_.size()) net::sendDatagram(sockets_[index], datagram, to);
}

void UdpSockets::watch(std::vector<net::PollEntry>& entries) const {
    for (const net::Socket& socket : sockets_) entries.push_back({socket.id(), true, false, false, false, false});
}

void UdpSockets::receive(std::span<const net::PollEntry> entries, std::size_t maxSize, const Receiver& receiver) const {
    // One buffer serves all the reads, so a datagram's bytes hold only until the receiver returns.
    std::vector<std::uint8_t> buffer(maxSize);
    for (std::size_t i = 0; i < entries.size() && i < sockets_.size(); ++i) {
        if (!entries[i].readable) continue;
        for (int reads = 0; reads < kReadsPerTurn; ++reads) {
            std::size_t size = 0;
            net::Endpoint from;
            const net::Received got = net::receiveDatagram(sockets_[i], buffer, size, from);
            if (got == net::Received::Nothing) break;
            // A datagram that was too long still uses up one of the turn's reads.
            if (got == net::Received::Datagram) receiver(i, std::span<const std::uint8_t>(buffer.data(), size), from);
        }
    }
}

} // namespace platform
