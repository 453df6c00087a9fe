/*
 * Tries the kinds of ICMP socket in a fixed order, datagram first. A refused socket() call is the
 * cue to try the next kind, while a failure in setting up a socket that was granted is thrown.
 * Each channel owns the descriptor it carries, and its flag tells the reader whether an IP header
 * comes first.
 */
#include "platform/posix/icmp/IcmpChannel.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <system_error>

namespace platform {
namespace {

// The raw socket kept since start-up, as fresh as a new one: what it received between
// exchanges is dropped.
UniqueFd reuse(const UniqueFd& kept) {
    // The duplicate shares the kept socket's receive queue, so draining it here drains both, and
    // closing it later leaves the kept descriptor open for the next exchange.
    UniqueFd raw(::fcntl(kept.get(), F_DUPFD_CLOEXEC, 0));
    if (!raw) throwSocketError(errno);
    std::array<std::uint8_t, 2048> stale{};
    // An empty datagram reads as 0, which still has to be dropped, hence the comparison with 0.
    while (::recv(raw.get(), stale.data(), stale.size(), MSG_DONTWAIT) >= 0) {
    }
    clearPendingError(raw.get());
    return raw;
}

std::optional<IcmpChannel> openDatagramChannel() {
    UniqueFd datagram(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP));
    if (!datagram) return std::nullopt;
    const int on = 1;
    if (::setsockopt(datagram.get(), SOL_IP, IP_RECVERR, &on, sizeof on) != 0) throwSocketError(errno);
    return IcmpChannel{std::move(datagram), true};
}

std::optional<IcmpChannel> openRawChannel() {
    UniqueFd raw(::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP));
    if (!raw) return std::nullopt;
    return IcmpChannel{std::move(raw), false};
}

} // namespace

void throwSocketError(int error) {
    throw std::runtime_error("Socket Error # " + std::to_string(error) + "\r\n" + std::system_category().message(error));
}

void clearPendingError(int fd) {
    int error = 0;
    socklen_t size = sizeof error;
    // Reading SO_ERROR also resets it, so the value itself is not needed.
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) throwSocketError(errno);
}

std::optional<IcmpChannel> openOwnIcmpChannel() {
    if (std::optional<IcmpChannel> datagram = openDatagramChannel()) return datagram;
    return openRawChannel();
}

IcmpChannel openIcmpChannel(const UniqueFd& kept) {
    if (std::optional<IcmpChannel> datagram = openDatagramChannel()) return std::move(*datagram);
    if (kept) return IcmpChannel{reuse(kept), false};
    if (std::optional<IcmpChannel> raw = openRawChannel()) return std::move(*raw);
    throw std::runtime_error("Cannot allocate socket.");
}

} // namespace platform
