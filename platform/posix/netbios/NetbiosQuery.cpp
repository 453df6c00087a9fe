#include "platform/posix/netbios/NetbiosQuery.h"

#include "platform/posix/netbios/NetbiosName.h"
#include "platform/posix/UniqueFd.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <array>
#include <random>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// Replies are short; anything longer than this is not a name query reply of ours.
constexpr std::size_t kMaxDatagram = 576;

bool fromTarget(const sockaddr_in& from, const std::vector<sockaddr_in>& targets) {
    return std::any_of(targets.begin(), targets.end(), [&](const sockaddr_in& t) { return t.sin_port == from.sin_port; });
}

void sendAll(int fd, const std::vector<std::uint8_t>& query, const std::vector<sockaddr_in>& targets) {
    for (const sockaddr_in& target : targets)
        ::sendto(fd, query.data(), query.size(), 0, reinterpret_cast<const sockaddr*>(&target), sizeof target);
}

} // namespace

std::optional<Ipv4Address> queryNetbiosName(std::string_view name, const std::vector<sockaddr_in>& targets,
                                             std::chrono::milliseconds timeout) {
    if (targets.empty()) return std::nullopt;
    // An unpredictable transaction id, so that a stray or forged datagram is not
    // taken for the answer.
    std::random_device random;
    const auto transactionId = static_cast<std::uint16_t>(random());
    const std::vector<std::uint8_t> query = netbiosNameQuery(name, transactionId);
    if (query.empty()) return std::nullopt;

    const UniqueFd socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!socket) return std::nullopt;
    const int on = 1;
    ::setsockopt(socket.get(), SOL_SOCKET, SO_BROADCAST, &on, sizeof on);

    const Clock::time_point start = Clock::now();
    const Clock::time_point resend = start + timeout / 2;
    const Clock::time_point deadline = start + timeout;
    sendAll(socket.get(), query, targets);
    bool resent = false;
    for (;;) {
        const Clock::time_point now = Clock::now();
        if (now >= deadline) return std::nullopt;
        if (!resent && now >= resend) {
            sendAll(socket.get(), query, targets);
            resent = true;
        }
        const Clock::time_point wakeUp = resent ? deadline : resend;
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(wakeUp - now);
        pollfd waiting{socket.get(), POLLIN, 0};
        const int ready = ::poll(&waiting, 1, static_cast<int>(wait.count()));
        if (ready < 0 && errno != EINTR) return std::nullopt;
        if (ready <= 0) continue;

        std::array<std::uint8_t, kMaxDatagram> datagram;
        sockaddr_in from{};
        socklen_t fromSize = sizeof from;
        const ssize_t got = ::recvfrom(socket.get(), datagram.data(), datagram.size(), 0,
                                       reinterpret_cast<sockaddr*>(&from), &fromSize);
        if (got <= 0 || fromSize != sizeof from || from.sin_family != AF_INET || !fromTarget(from, targets)) continue;
        if (const std::optional<Ipv4Address> address = parseNetbiosNameReply(
                std::span<const std::uint8_t>(datagram.data(), static_cast<std::size_t>(got)), transactionId, name))
            return address;
    }
}

} // namespace platform
