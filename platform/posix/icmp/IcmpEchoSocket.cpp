#include "platform/posix/icmp/IcmpEchoSocket.h"

#include "platform/posix/icmp/IcmpAnswer.h"
#include "platform/posix/icmp/IcmpEchoRequest.h"
#include "platform/posix/UniqueFd.h"

#include <arpa/inet.h>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <linux/errqueue.h>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

constexpr int kIpHeaderSize = 20;
constexpr std::size_t kLargestDatagram = 65536;

[[noreturn]] void throwSocketError(int error) {
    throw std::runtime_error("Socket Error # " + std::to_string(error) + "\r\n" + std::system_category().message(error));
}

struct IcmpChannel {
    UniqueFd fd;
    bool datagram = false; // an ICMP datagram socket, else a raw one
};

// A socket can be marked with a pending error that a read would return; this clears
// the mark.
void clearPendingError(int fd) {
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) throwSocketError(errno);
}

// The raw socket kept since start-up, as fresh as a new one: what it received between
// exchanges is dropped.
UniqueFd reuse(const UniqueFd& kept) {
    UniqueFd raw(::fcntl(kept.get(), F_DUPFD_CLOEXEC, 0));
    if (!raw) throwSocketError(errno);
    std::array<std::uint8_t, 2048> stale{};
    while (::recv(raw.get(), stale.data(), stale.size(), MSG_DONTWAIT) >= 0) {
    }
    clearPendingError(raw.get());
    return raw;
}

IcmpChannel openChannel(const UniqueFd& kept) {
    if (UniqueFd datagram(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP)); datagram) {
        const int on = 1;
        if (::setsockopt(datagram.get(), SOL_IP, IP_RECVERR, &on, sizeof on) != 0) throwSocketError(errno);
        return IcmpChannel{std::move(datagram), true};
    }
    if (kept) return IcmpChannel{reuse(kept), false};
    if (UniqueFd raw(::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP)); raw) return IcmpChannel{std::move(raw), false};
    throw std::runtime_error("Cannot allocate socket.");
}

sockaddr_in parseAddress(const std::string& host) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    if (::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) throwSocketError(EINVAL);
    return address;
}

// One report from a datagram socket's error queue. Its byte count is what the report
// would be on the wire: IP header, ICMP header, the quoted IP header and the quoted
// message.
std::optional<int> readErrorReport(int fd, std::uint16_t sequence) {
    std::array<std::uint8_t, 576> sent{};
    alignas(cmsghdr) std::array<char, 512> control{};
    iovec part{sent.data(), sent.size()};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control.data();
    message.msg_controllen = control.size();
    const ssize_t length = ::recvmsg(fd, &message, MSG_ERRQUEUE | MSG_DONTWAIT);
    if (length < 0) {
        if (errno == EINTR) return std::nullopt;
        if (errno != EAGAIN) throwSocketError(errno);
        clearPendingError(fd);
        return std::nullopt;
    }
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr; header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level != SOL_IP || header->cmsg_type != IP_RECVERR) continue;
        sock_extended_err error{};
        std::memcpy(&error, CMSG_DATA(header), sizeof error);
        if (error.ee_origin != SO_EE_ORIGIN_ICMP) return std::nullopt;
        const auto copy = std::span<const std::uint8_t>(sent.data(), static_cast<std::size_t>(length));
        if (classifyErrorReport(error.ee_type, copy, sequence) == IcmpAnswer::Answer)
            return 2 * kIpHeaderSize + static_cast<int>(kEchoHeaderSize) + static_cast<int>(length);
    }
    return std::nullopt;
}

} // namespace

short IcmpEchoSocket::waitFor(int fd, std::chrono::steady_clock::time_point deadline) const {
    using Clock = std::chrono::steady_clock;
    if (loop_) {
        net::PollEntry entry{fd, true, false, false, false, false};
        if (!loop_->waitFor(entry, deadline)) return 0;
        return static_cast<short>(entry.failed ? POLLERR : POLLIN);
    }
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return 0;
        pollfd ready{fd, POLLIN, 0};
        const int events = ::poll(&ready, 1, static_cast<int>(left));
        if (events < 0) {
            if (errno == EINTR) continue;
            throwSocketError(errno);
        }
        if (events == 0) return 0;
        return ready.revents;
    }
}

int IcmpEchoSocket::exchange(const EchoRequest& request) {
    const sockaddr_in address = parseAddress(request.host);
    const IcmpChannel channel = openChannel(raw_);
    const int fd = channel.fd.get();

    const auto packet = makeEchoRequest(static_cast<std::uint16_t>(::getpid()), request.sequence);
    if (::sendto(fd, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0)
        throwSocketError(errno);

    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(request.timeoutMs);
    std::vector<std::uint8_t> buffer(kLargestDatagram);
    for (;;) {
        const short revents = waitFor(fd, deadline);
        if (revents == 0) return 0;
        // A pending error would fail the next read, so it is taken first. A raw
        // socket receives the report itself as a datagram too, so there the mark
        // is only cleared.
        if ((revents & POLLERR) != 0) {
            if (!channel.datagram) {
                clearPendingError(fd);
            } else if (const auto answer = readErrorReport(fd, request.sequence)) {
                return *answer;
            }
            continue;
        }
        const ssize_t length = ::recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
        if (length < 0) {
            if (errno == EAGAIN || errno == EINTR) continue;
            throwSocketError(errno);
        }
        const auto datagram = std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(length));
        if (classifyIcmpDatagram(datagram, !channel.datagram, request.sequence) == IcmpAnswer::Answer)
            return channel.datagram ? static_cast<int>(length) + kIpHeaderSize : static_cast<int>(length);
    }
}

} // namespace platform
