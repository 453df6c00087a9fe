#include "platform/posix/icmp/EchoExchange.h"

#include "platform/posix/icmp/IcmpAnswer.h"
#include "platform/posix/icmp/IcmpEchoRequest.h"

#include <linux/errqueue.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

namespace platform {
namespace {

constexpr int kIpHeaderSize = 20;
constexpr std::size_t kLargestDatagram = 65536;
// Datagrams or reports read in one go: a host flooding us with ICMP keeps the socket
// ready, and the rest of the loop must still get its turns.
constexpr int kReadsAtOnce = 64;

// The reports in a datagram socket's error queue, read until it is empty (or a
// bounded number has been read) or one of them answers the request. Its byte count is
// what the report would be on the wire: IP header, ICMP header, the quoted IP header and
// the quoted message.
std::optional<int> readErrorReports(int fd, std::uint16_t sequence) {
    for (int read = 0; read < kReadsAtOnce; ++read) {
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
            if (errno == EINTR) continue;
            if (errno != EAGAIN) throwSocketError(errno);
            clearPendingError(fd);
            return std::nullopt;
        }
        for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr; header = CMSG_NXTHDR(&message, header)) {
            if (header->cmsg_level != SOL_IP || header->cmsg_type != IP_RECVERR) continue;
            sock_extended_err error{};
            std::memcpy(&error, CMSG_DATA(header), sizeof error);
            if (error.ee_origin != SO_EE_ORIGIN_ICMP) continue;
            const auto copy = std::span<const std::uint8_t>(sent.data(), static_cast<std::size_t>(length));
            if (classifyErrorReport(error.ee_type, copy, sequence) == IcmpAnswer::Answer)
                return 2 * kIpHeaderSize + static_cast<int>(kEchoHeaderSize) + static_cast<int>(length);
        }
    }
    return std::nullopt;
}

} // namespace

EchoExchange::EchoExchange(IcmpChannel channel, in_addr host, std::uint16_t sequence, Clock::time_point deadline)
    : channel_(std::move(channel)), sequence_(sequence), deadline_(deadline) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr = host;
    const auto packet = makeEchoRequest(static_cast<std::uint16_t>(::getpid()), sequence);
    if (::sendto(socket(), packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0)
        throwSocketError(errno);
}

void EchoExchange::heard(bool failed) {
    if (answer_) return;
    // A pending error would fail the next read, so it is taken first, alone: the
    // datagrams wait for the next turn, when the mark is gone. A raw socket receives the
    // report itself as a datagram too, so there the mark is only cleared.
    if (failed) {
        if (!channel_.datagram) {
            clearPendingError(socket());
        } else {
            answer_ = readErrorReports(socket(), sequence_);
        }
        return;
    }
    // Large enough for any datagram, so that the count is the answer's whole length.
    thread_local std::vector<std::uint8_t> buffer(kLargestDatagram);
    for (int read = 0; read < kReadsAtOnce; ++read) {
        const ssize_t length = ::recv(socket(), buffer.data(), buffer.size(), MSG_DONTWAIT);
        if (length < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) return;
            throwSocketError(errno);
        }
        const auto datagram = std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(length));
        if (classifyIcmpDatagram(datagram, !channel_.datagram, sequence_) == IcmpAnswer::Answer) {
            answer_ = channel_.datagram ? static_cast<int>(length) + kIpHeaderSize : static_cast<int>(length);
            return;
        }
    }
}

} // namespace platform
