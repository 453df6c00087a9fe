/*
 * Runs one exchange to its end by alternating between waiting on the socket and letting the
 * exchange read it. The deadline is fixed before the request goes out, so unrelated traffic that
 * wakes the wait does not extend it. Running out of time returns 0, while socket failures throw.
 */
#include "platform/posix/icmp/IcmpEchoSocket.h"

#include "platform/posix/icmp/EchoExchange.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>

#include <cerrno>
#include <chrono>

namespace platform {
namespace {

in_addr parseAddress(const std::string& host) {
    in_addr address{};
    if (::inet_pton(AF_INET, host.c_str(), &address) != 1) throwSocketError(EINVAL);
    return address;
}

} // namespace

short IcmpEchoSocket::waitFor(int fd, std::chrono::steady_clock::time_point deadline) const {
    using Clock = std::chrono::steady_clock;
    if (loop_) {
        net::PollEntry entry{fd, true, false, false, false, false};
        if (!loop_->waitFor(entry, deadline)) return 0;
        // Turned into poll's bits so that the caller handles both ways of waiting alike.
        return static_cast<short>(entry.failed ? POLLERR : POLLIN);
    }
    for (;;) {
        // Rounded up: with 0.4 ms left, poll gets 1 rather than 0, and the wait does not end
        // early.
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
    const in_addr address = parseAddress(request.host);
    const auto deadline = EchoExchange::Clock::now() + std::chrono::milliseconds(request.timeoutMs);
    EchoExchange echo(openIcmpChannel(raw_), address, request.sequence, deadline);
    while (!echo.answer()) {
        const short revents = waitFor(echo.socket(), echo.deadline());
        if (revents == 0) return 0;
        echo.heard((revents & POLLERR) != 0);
    }
    return *echo.answer();
}

} // namespace platform
