// The discovery sources' socket calls over BSD sockets.
#include "platform/discovery/transport/Sockets.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace platform::net {
namespace {

int fd(const Socket& socket) { return static_cast<int>(socket.id()); }

// The four address bytes are already in network order and are copied as they are; only the port
// needs converting.
sockaddr_in toSockaddr(const Endpoint& endpoint) {
    sockaddr_in out{};
    out.sin_family = AF_INET;
    out.sin_port = htons(endpoint.port);
    std::memcpy(&out.sin_addr.s_addr, endpoint.address.data(), 4);
    return out;
}

Ipv4Address fromInAddr(const in_addr& address) {
    Ipv4Address out;
    std::memcpy(out.data(), &address.s_addr, out.size());
    return out;
}

// Errors that mean "try again after the next poll"; sendSome() and receiveSome() report them as
// Later and other errors as Failed.
bool transient(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

} // namespace

// The descriptor held so far is closed before the other's is taken over, and the source is left
// with NO_SOCKET so that its destructor does not close the same descriptor again. Without the self
// check a socket moved onto itself would be closed.
Socket& Socket::operator=(Socket&& other) noexcept {
    if (this != &other) {
        if (id_ != NO_SOCKET) ::close(static_cast<int>(id_));
        id_ = other.id_;
        other.id_ = NO_SOCKET;
    }
    return *this;
}

Socket::~Socket() {
    if (id_ != NO_SOCKET) ::close(static_cast<int>(id_));
}

// Lists the IPv4 subnets of interfaces that are up, can multicast and are not loopback. The result
// is empty when the system's list cannot be read.
std::vector<Ipv4Subnet> multicastInterfaces() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return {};
    const std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> owner(list, &freeifaddrs);
    std::vector<Ipv4Subnet> out;
    for (const ifaddrs* i = list; i; i = i->ifa_next) {
        const unsigned flags = i->ifa_flags;
        if (!(flags & IFF_UP) || (flags & IFF_LOOPBACK) || !(flags & IFF_MULTICAST)) continue;
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
        Ipv4Subnet subnet;
        subnet.address = fromInAddr(reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr);
        // Without a mask the subnet is the address alone.
        subnet.mask = {255, 255, 255, 255};
        if (i->ifa_netmask && i->ifa_netmask->sa_family == AF_INET)
            subnet.mask = fromInAddr(reinterpret_cast<const sockaddr_in*>(i->ifa_netmask)->sin_addr);
        // Compares addresses only, so an address listed twice keeps the mask it was first seen
        // with.
        const auto same = [&](const Ipv4Subnet& known) { return known.address == subnet.address; };
        if (std::none_of(out.begin(), out.end(), same)) out.push_back(subnet);
    }
    return out;
}

// Opens a non-blocking UDP socket tied to one interface. Any failing step returns an empty Socket,
// and the local one closes its descriptor on the way out.
Socket openUdpOn(const Ipv4Address& interface) {
    Socket socket(::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (socket.id() < 0) return {};
    // Port 0 lets the system pick a free port; replies come back to that port on this interface's
    // address.
    const sockaddr_in local = toSockaddr({interface, 0});
    in_addr outgoing{};
    std::memcpy(&outgoing.s_addr, interface.data(), 4);
    const unsigned char ttl = 1; // the local network only
    // Binding sets the source address only. The outgoing interface for multicasts has to be chosen
    // separately, or the routing table would decide it.
    if (::bind(fd(socket), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
        ::setsockopt(fd(socket), IPPROTO_IP, IP_MULTICAST_IF, &outgoing, sizeof outgoing) != 0 ||
        ::setsockopt(fd(socket), IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl) != 0)
        return {};
    return socket;
}

// The result of the send is dropped: a datagram that cannot go out is treated like one lost on the
// way.
void sendDatagram(const Socket& socket, std::string_view datagram, const Endpoint& to) {
    const sockaddr_in target = toSockaddr(to);
    ::sendto(fd(socket), datagram.data(), datagram.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&target),
             sizeof target);
}

// Takes at most one waiting datagram. size and from are written only when the result is Datagram;
// a read error of whatever kind counts as Nothing.
Received receiveDatagram(const Socket& socket, std::span<std::uint8_t> buffer, std::size_t& size, Endpoint& from) {
    sockaddr_in sender{};
    socklen_t senderSize = sizeof sender;
    // MSG_TRUNC makes the call return the datagram's real length even when the buffer is smaller:
    // 1500 bytes read into a buffer of 1000 give 1500, which the check below turns into TooLong.
    const ssize_t got = ::recvfrom(fd(socket), buffer.data(), buffer.size(), MSG_TRUNC,
                                   reinterpret_cast<sockaddr*>(&sender), &senderSize);
    if (got < 0) return Received::Nothing;
    if (static_cast<std::size_t>(got) > buffer.size() || senderSize != sizeof sender || sender.sin_family != AF_INET)
        return Received::TooLong;
    size = static_cast<std::size_t>(got);
    from = {fromInAddr(sender.sin_addr), ntohs(sender.sin_port)};
    return Received::Datagram;
}

// Starts a connection without waiting for it. EINPROGRESS is the normal answer of a non-blocking
// connect, so a returned socket may still be connecting; it becomes writable when the attempt
// ends, whether it worked or not.
Socket connectTcp(const Endpoint& to) {
    Socket socket(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (socket.id() < 0) return {};
    const sockaddr_in target = toSockaddr(to);
    if (::connect(fd(socket), reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0 && errno != EINPROGRESS)
        return {};
    return socket;
}

// May take only part of the bytes: with 1000 offered and 600 accepted the result is Done with size
// 600, and the caller must offer the remaining 400 again. MSG_NOSIGNAL turns a broken connection
// into an error where SIGPIPE would end the process.
Transfer sendSome(const Socket& socket, std::string_view bytes, std::size_t& size) {
    size = 0;
    const ssize_t sent = ::send(fd(socket), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0) return transient(errno) ? Transfer::Later : Transfer::Failed;
    size = static_cast<std::size_t>(sent);
    return Transfer::Done;
}

Transfer receiveSome(const Socket& socket, std::span<char> buffer, std::size_t& size) {
    size = 0;
    const ssize_t got = ::recv(fd(socket), buffer.data(), buffer.size(), 0);
    if (got < 0) return transient(errno) ? Transfer::Later : Transfer::Failed;
    // For a stream 0 bytes means the peer has finished sending. An empty buffer would give 0 as
    // well, so callers must pass room for at least one byte.
    if (got == 0) return Transfer::Closed;
    size = static_cast<std::size_t>(got);
    return Transfer::Done;
}

// Waits for the entries and writes the results back into them by position, so fds must keep the
// order of entries.
bool pollSockets(std::span<PollEntry> entries, int timeoutMs) {
    std::vector<pollfd> fds;
    fds.reserve(entries.size());
    for (const PollEntry& e : entries)
        fds.push_back({static_cast<int>(e.socket),
                       static_cast<short>((e.wantRead ? POLLIN : 0) | (e.wantWrite ? POLLOUT : 0)), 0});
    const int result = ::poll(fds.data(), fds.size(), timeoutMs);
    // A signal during the wait is no failure, but the result flags are not written on this path.
    if (result < 0) return errno == EINTR;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const short r = fds[i].revents;
        // An error or hang-up also counts as readable and writable, even if it was not asked for,
        // so the owner's next read or write meets the error or the end of the stream.
        entries[i].readable = (r & (POLLIN | POLLERR | POLLHUP)) != 0;
        entries[i].writable = (r & (POLLOUT | POLLERR | POLLHUP)) != 0;
        entries[i].failed = (r & POLLERR) != 0;
    }
    return true;
}

} // namespace platform::net
