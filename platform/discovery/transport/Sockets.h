#pragma once
// The few socket calls the discovery sources make, the same on every platform: BSD
// sockets on Linux, Winsock on Windows (one adapter each). Every socket is
// non-blocking; every wait is the poll loop's.
#include "platform/HostLookup.h"
#include "platform/discovery/Ipv4Subnet.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace platform::net {

// A socket as the platform numbers it (a descriptor, a SOCKET).
using SocketId = std::intptr_t;
inline constexpr SocketId NO_SOCKET = -1;

// Sole owner of a socket: closes it when it goes.
class Socket {
public:
    Socket() = default;
    explicit Socket(SocketId id) : id_(id) {}
    Socket(Socket&& other) noexcept : id_(other.id_) { other.id_ = NO_SOCKET; }
    Socket& operator=(Socket&& other) noexcept;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    ~Socket();

    SocketId id() const { return id_; }
    explicit operator bool() const { return id_ != NO_SOCKET; }

private:
    SocketId id_ = NO_SOCKET;
};

struct Endpoint {
    Ipv4Address address{};
    std::uint16_t port = 0;
};

// The address and mask of every interface that is up, can multicast and has an IPv4
// address, each address once; loopback is left out.
std::vector<Ipv4Subnet> multicastInterfaces();

// A UDP socket bound to `interface` on an ephemeral port, its multicasts sent out
// through that interface and kept to the local network. Empty when it cannot be set up.
Socket openUdpOn(const Ipv4Address& interface);
// Sends one datagram; a failure (no route that way) is not reported.
void sendDatagram(const Socket& socket, std::string_view datagram, const Endpoint& to);

enum class Received { Datagram, TooLong, Nothing };
// Reads one waiting datagram into `buffer`; TooLong when it did not fit (it is gone).
Received receiveDatagram(const Socket& socket, std::span<std::uint8_t> buffer, std::size_t& size, Endpoint& from);

// A TCP connection under way to `to`. Empty when it could not even be begun.
Socket connectTcp(const Endpoint& to);
enum class Transfer { Done, Later, Closed, Failed };
// Sends or receives what the socket takes or has now; `size` is what moved.
Transfer sendSome(const Socket& socket, std::string_view bytes, std::size_t& size);
Transfer receiveSome(const Socket& socket, std::span<char> buffer, std::size_t& size);

// One socket of a poll.
struct PollEntry {
    SocketId socket = NO_SOCKET;
    bool wantRead = false;
    bool wantWrite = false;
    bool readable = false; // also set on errors and hang-ups: the next call tells
    bool writable = false;
    bool failed = false; // an error is pending on the socket
};
// Waits at most `timeoutMs` for any entry to become ready; false on a failure of the
// wait itself.
bool pollSockets(std::span<PollEntry> entries, int timeoutMs);

} // namespace platform::net
