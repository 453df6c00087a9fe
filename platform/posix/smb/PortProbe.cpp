/*
 * Tries TCP connects to one port after another against a single deadline. connectBefore starts a
 * non-blocking connect, polls until it settles and sorts the outcome into a Verdict, from which
 * acceptsConnections decides whether to go on.
 */
#include "platform/posix/smb/PortProbe.h"

#include "platform/posix/UniqueFd.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

enum class Verdict { Accepted, Refused, NoAnswer };

Verdict connectBefore(in_addr address, std::uint16_t port, Clock::time_point deadline) {
    const UniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!socket) return Verdict::NoAnswer;
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    target.sin_addr = address;
    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0)
        return Verdict::Accepted;
    if (errno == ECONNREFUSED) return Verdict::Refused;
    if (errno != EINPROGRESS) return Verdict::NoAnswer;
    for (;;) {
        // Rounded up, so 0.4 ms left still waits 1 ms; cut to 0, it would end the attempt early.
        // Working it out anew on each pass keeps signals from stretching the wait.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return Verdict::NoAnswer;
        pollfd waiting{socket.get(), POLLOUT, 0};
        const int ready = ::poll(&waiting, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return Verdict::NoAnswer;
        // POLLOUT also comes when the connect has failed, so SO_ERROR has to tell the outcome.
        int error = 0;
        socklen_t size = sizeof error;
        if (::getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, &error, &size) != 0) return Verdict::NoAnswer;
        if (error == 0) return Verdict::Accepted;
        return error == ECONNREFUSED ? Verdict::Refused : Verdict::NoAnswer;
    }
}

} // namespace

bool acceptsConnections(in_addr address, const std::vector<std::uint16_t>& ports, std::chrono::milliseconds budget) {
    // Shared by the ports: with a budget of 500 ms, a refusal after 100 leaves 400 for the rest.
    const Clock::time_point deadline = Clock::now() + budget;
    for (const std::uint16_t port : ports) {
        switch (connectBefore(address, port, deadline)) {
        case Verdict::Accepted: return true;
        case Verdict::Refused: continue;
        case Verdict::NoAnswer: return false;
        }
    }
    // Reached when every port refused, or when `ports` is empty.
    return false;
}

} // namespace platform
