// The discovery sources' socket calls over Winsock. Windows Sockets must be started
// (WSAStartup) by whoever uses them; Win32DiscoverySources does.
#include "platform/discovery/transport/Sockets.h"

#include <algorithm>
#include <cstring>
#include <vector>

// Windows headers last: their macros would clash with names in our own headers.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <windows.h>

namespace platform::net {
namespace {

SOCKET handle(const Socket& socket) { return static_cast<SOCKET>(socket.id()); }

// Turns Winsock's INVALID_SOCKET into an empty Socket, so callers test the object and not the raw
// value.
Socket adopt(SOCKET s) { return s == INVALID_SOCKET ? Socket() : Socket(static_cast<SocketId>(s)); }

sockaddr_in toSockaddr(const Endpoint& endpoint) {
    sockaddr_in out{};
    out.sin_family = AF_INET;
    out.sin_port = htons(endpoint.port);
    // The address bytes are already in network order and are copied as they stand; only the port
    // needs converting.
    std::memcpy(&out.sin_addr.s_addr, endpoint.address.data(), 4);
    return out;
}

Ipv4Address fromSockaddr(const sockaddr_in& address) {
    Ipv4Address out;
    std::memcpy(out.data(), &address.sin_addr.s_addr, out.size());
    return out;
}

bool nonBlocking(SOCKET s) {
    u_long on = 1;
    return ioctlsocket(s, FIONBIO, &on) == 0;
}

// Errors that mean "not yet" and not "broken". On a non-blocking socket, connect gives
// WSAEWOULDBLOCK while the handshake runs, and send and recv give it when they would have to wait.
bool transient(int error) { return error == WSAEWOULDBLOCK || error == WSAEINTR || error == WSAEINPROGRESS; }

} // namespace

// Closes the socket held so far, then takes the other's and empties the other, so that one
// descriptor is never closed by two destructors. Without the self-assignment test, a move onto
// itself would close the socket and lose it.
Socket& Socket::operator=(Socket&& other) noexcept {
    if (this != &other) {
        if (id_ != NO_SOCKET) closesocket(static_cast<SOCKET>(id_));
        id_ = other.id_;
        other.id_ = NO_SOCKET;
    }
    return *this;
}

Socket::~Socket() {
    if (id_ != NO_SOCKET) closesocket(static_cast<SOCKET>(id_));
}

// Gives the address and mask of the IPv4 interfaces that are up, are not loopback and allow
// multicast, each address once. The result is empty when the system does not deliver its adapter
// list.
std::vector<Ipv4Subnet> multicastInterfaces() {
    ULONG size = 16 * 1024;
    std::vector<unsigned char> buffer;
    ULONG result = ERROR_BUFFER_OVERFLOW;
    // The list may grow between the calls; a few tries are plenty.
    for (int tries = 0; tries < 3 && result == ERROR_BUFFER_OVERFLOW; ++tries) {
        // After ERROR_BUFFER_OVERFLOW, size holds what the call said it needs, so the next round
        // allocates that much.
        buffer.resize(size);
        result = GetAdaptersAddresses(AF_INET, GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER,
                                      nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
    }
    std::vector<Ipv4Subnet> out;
    if (result != NO_ERROR) return out;
    for (const IP_ADAPTER_ADDRESSES* a = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buffer.data()); a; a = a->Next) {
        if (a->OperStatus != IfOperStatusUp || a->IfType == IF_TYPE_SOFTWARE_LOOPBACK ||
            (a->Flags & IP_ADAPTER_NO_MULTICAST))
            continue;
        for (const IP_ADAPTER_UNICAST_ADDRESS* u = a->FirstUnicastAddress; u; u = u->Next) {
            const sockaddr* address = u->Address.lpSockaddr;
            if (!address || address->sa_family != AF_INET) continue;
            Ipv4Subnet subnet;
            subnet.address = fromSockaddr(*reinterpret_cast<const sockaddr_in*>(address));
            // A prefix above 32 is cut to 32, as 32 - prefix would otherwise wrap around.
            const ULONG prefix = std::min<ULONG>(u->OnLinkPrefixLength, 32);
            // Prefix 24 shifts by 8 and gives 0xFFFFFF00, stored below as 255, 255, 255, 0. Prefix
            // 0 is handled apart because shifting a 32-bit value by 32 is undefined.
            const std::uint32_t mask = prefix == 0 ? 0 : ~std::uint32_t{0} << (32 - prefix);
            subnet.mask = {static_cast<std::uint8_t>(mask >> 24), static_cast<std::uint8_t>(mask >> 16),
                           static_cast<std::uint8_t>(mask >> 8), static_cast<std::uint8_t>(mask)};
            const auto same = [&](const Ipv4Subnet& known) { return known.address == subnet.address; };
            if (std::none_of(out.begin(), out.end(), same)) out.push_back(subnet);
        }
    }
    return out;
}

// Opens a non-blocking UDP socket for one interface, on a port the system picks (port 0). Binding
// fixes the source address, while IP_MULTICAST_IF chooses the interface that multicast leaves by,
// so both are set. If a step fails, the local Socket closes what was opened and the caller gets an
// empty one.
Socket openUdpOn(const Ipv4Address& address) {
    Socket socket = adopt(::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
    if (!socket) return {};
    const sockaddr_in local = toSockaddr({address, 0});
    in_addr outgoing{};
    std::memcpy(&outgoing.s_addr, address.data(), 4);
    const DWORD ttl = 1; // the local network only
    if (!nonBlocking(handle(socket)) ||
        ::bind(handle(socket), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
        setsockopt(handle(socket), IPPROTO_IP, IP_MULTICAST_IF, reinterpret_cast<const char*>(&outgoing),
                   sizeof outgoing) != 0 ||
        setsockopt(handle(socket), IPPROTO_IP, IP_MULTICAST_TTL, reinterpret_cast<const char*>(&ttl), sizeof ttl) != 0)
        return {};
    return socket;
}

void sendDatagram(const Socket& socket, std::string_view datagram, const Endpoint& to) {
    const sockaddr_in target = toSockaddr(to);
    ::sendto(handle(socket), datagram.data(), static_cast<int>(datagram.size()), 0,
             reinterpret_cast<const sockaddr*>(&target), sizeof target);
}

// Takes one datagram without waiting. size and from are written only when the result is Datagram;
// an empty datagram counts as one, with size 0. Nothing covers an empty queue and the other
// receive errors alike.
Received receiveDatagram(const Socket& socket, std::span<std::uint8_t> buffer, std::size_t& size, Endpoint& from) {
    sockaddr_in sender{};
    int senderSize = sizeof sender;
    const int got = ::recvfrom(handle(socket), reinterpret_cast<char*>(buffer.data()), static_cast<int>(buffer.size()),
                               0, reinterpret_cast<sockaddr*>(&sender), &senderSize);
    if (got == SOCKET_ERROR) {
        // A datagram larger than the buffer is cut and reported so; it is gone.
        if (WSAGetLastError() == WSAEMSGSIZE) return Received::TooLong;
        return Received::Nothing;
    }
    // This datagram has already left the queue but has no usable IPv4 sender, so it is answered
    // like one that was cut, and not with Nothing.
    if (senderSize != sizeof sender || sender.sin_family != AF_INET) return Received::TooLong;
    size = static_cast<std::size_t>(got);
    from = {fromSockaddr(sender), ntohs(sender.sin_port)};
    return Received::Datagram;
}

// Starts a connection and returns without waiting for it. A non-empty result means only that the
// attempt is under way or done; pollSockets with wantWrite shows when the socket can be written
// to.
Socket connectTcp(const Endpoint& to) {
    Socket socket = adopt(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    if (!socket || !nonBlocking(handle(socket))) return {};
    const sockaddr_in target = toSockaddr(to);
    if (::connect(handle(socket), reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0 &&
        !transient(WSAGetLastError()))
        return {};
    return socket;
}

// Sends as much as the system takes now. That may be less than was given, so the caller must go on
// from size. With Later or Failed, size is 0.
Transfer sendSome(const Socket& socket, std::string_view bytes, std::size_t& size) {
    size = 0;
    const int sent = ::send(handle(socket), bytes.data(), static_cast<int>(bytes.size()), 0);
    if (sent == SOCKET_ERROR) return transient(WSAGetLastError()) ? Transfer::Later : Transfer::Failed;
    size = static_cast<std::size_t>(sent);
    return Transfer::Done;
}

Transfer receiveSome(const Socket& socket, std::span<char> buffer, std::size_t& size) {
    size = 0;
    const int got = ::recv(handle(socket), buffer.data(), static_cast<int>(buffer.size()), 0);
    if (got == SOCKET_ERROR) return transient(WSAGetLastError()) ? Transfer::Later : Transfer::Failed;
    // Zero bytes is the peer's orderly end of the stream; a mere lack of data comes back as Later
    // above.
    if (got == 0) return Transfer::Closed;
    size = static_cast<std::size_t>(got);
    return Transfer::Done;
}

// Waits up to timeoutMs milliseconds for one of the sockets and writes the outcome into the
// entries. A plain timeout is also true, with the three flags of each entry false. False means the
// poll itself failed and the entries are unchanged.
bool pollSockets(std::span<PollEntry> entries, int timeoutMs) {
    if (entries.empty()) {
        // WSAPoll refuses an empty set; the wait is still the loop's timer.
        Sleep(static_cast<DWORD>(timeoutMs));
        return true;
    }
    std::vector<WSAPOLLFD> fds;
    fds.reserve(entries.size());
    for (const PollEntry& e : entries)
        fds.push_back({static_cast<SOCKET>(e.socket),
                       static_cast<SHORT>((e.wantRead ? POLLRDNORM : 0) | (e.wantWrite ? POLLWRNORM : 0)), 0});
    if (WSAPoll(fds.data(), static_cast<ULONG>(fds.size()), timeoutMs) == SOCKET_ERROR) return false;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const SHORT r = fds[i].revents;
        // Errors and hang-ups set both directions, even one that was not asked for, so that the
        // owner makes its next call and meets the error there. A hang-up alone leaves failed
        // false.
        entries[i].readable = (r & (POLLRDNORM | POLLERR | POLLHUP | POLLNVAL)) != 0;
        entries[i].writable = (r & (POLLWRNORM | POLLERR | POLLHUP | POLLNVAL)) != 0;
        entries[i].failed = (r & POLLERR) != 0;
    }
    return true;
}

} // namespace platform::net
