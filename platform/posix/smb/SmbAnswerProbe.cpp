#include "platform/posix/smb/SmbAnswerProbe.h"

#include "platform/posix/PeerSilence.h"
#include "platform/posix/UniqueFd.h"
#include "platform/posix/smb/SmbProbeMessages.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
#include <vector>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How often a wait looks whether the peer has gone quiet.
constexpr milliseconds kSlice{100};
// The first bytes of an answer tell what answered, or nothing will.
constexpr std::size_t kTellWithin = 64;
// A NEGOTIATE answer is a few hundred bytes; a longer one is read no further.
constexpr std::size_t kAnswerKeptAtMost = std::size_t{16} * 1024;

enum class Step { Done, Refused, Silent, Failed };

int waitMs(Clock::time_point until) {
    const auto left = std::chrono::ceil<milliseconds>(until - Clock::now());
    return static_cast<int>(std::clamp(left, milliseconds(0), kSlice).count());
}

// Waits for `events` on `fd` until `until`; false when the time ran out.
bool ready(int fd, short events, Clock::time_point until) {
    while (Clock::now() < until) {
        pollfd waiting{fd, events, 0};
        const int n = ::poll(&waiting, 1, waitMs(until));
        if (n > 0) return true;
        if (n < 0 && errno != EINTR) return true; // let the next call report the error
    }
    return false;
}

Step connectBefore(int fd, in_addr address, std::uint16_t port, Clock::time_point until) {
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    target.sin_addr = address;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0) return Step::Done;
    if (errno == ECONNREFUSED) return Step::Refused;
    if (errno != EINPROGRESS) return Step::Failed;
    if (!ready(fd, POLLOUT, until)) return Step::Silent;
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return Step::Failed;
    if (error == 0) return Step::Done;
    if (error == ECONNREFUSED) return Step::Refused;
    // Unreachable hosts and networks are as good as silent: nothing is there.
    return error == ETIMEDOUT || error == EHOSTUNREACH || error == ENETUNREACH ? Step::Silent : Step::Failed;
}

bool sendAll(int fd, const std::vector<std::uint8_t>& bytes, Clock::time_point until) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        if (!ready(fd, POLLOUT, until)) return false;
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

enum class Read { Some, Quiet, Closed };

// Waits for bytes and appends what comes, `received` growing to `cap` at most: Quiet
// when the peer makes no progress for `silence` or `until` passes, Closed when it
// closes or resets the connection or the read fails.
Read readSome(int fd, std::vector<std::uint8_t>& received, std::size_t cap, milliseconds silence,
              Clock::time_point until) {
    PeerSilence peer(Clock::now());
    while (Clock::now() < until) {
        pollfd waiting{fd, POLLIN, 0};
        const int n = ::poll(&waiting, 1, waitMs(until));
        if (n < 0 && errno != EINTR) return Read::Closed;
        if (n <= 0) {
            if (peer.quietFor(fd, Clock::now()) >= silence) return Read::Quiet;
            continue;
        }
        const std::size_t had = received.size();
        received.resize(cap);
        const ssize_t got = ::recv(fd, received.data() + had, cap - had, 0);
        received.resize(had + static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        return got > 0 ? Read::Some : Read::Closed;
    }
    return Read::Quiet;
}

// Reads until the first bytes tell what answered, the peer goes quiet for `silence`,
// or `until` passes.
ProbeReply readReply(int fd, std::vector<std::uint8_t>& received, milliseconds silence, Clock::time_point until) {
    for (;;) {
        const ProbeReply reply = classifyProbeReply(received);
        if (reply != ProbeReply::Incomplete || received.size() >= kTellWithin) return reply;
        switch (readSome(fd, received, kTellWithin, silence, until)) {
        case Read::Some: break;
        case Read::Quiet: return ProbeReply::Incomplete;
        // Closed or reset without a word: what listens there is no SMB server.
        case Read::Closed: return ProbeReply::NotSmb;
        }
    }
}

// Reads the rest of the frame that `received` begins: whether it is whole and says
// that the server waits for an SMB2 NEGOTIATE on this connection.
bool waitsForSmb2(int fd, std::vector<std::uint8_t>& received, milliseconds silence, Clock::time_point until) {
    const std::optional<std::size_t> size = directFrameSize(received);
    if (!size || *size > kAnswerKeptAtMost) return false;
    while (received.size() < *size)
        if (readSome(fd, received, *size, silence, until) != Read::Some) return false;
    return choosesSmb2OnTheConnection(received);
}

} // namespace

SmbProbe probeSmbServer(in_addr address, ProbeWaits waits, std::uint16_t directPort, std::uint16_t sessionPort) {
    const Clock::time_point start = Clock::now();
    const Clock::time_point limit = start + waits.limit;
    for (const std::uint16_t port : {directPort, sessionPort}) {
        UniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        if (!socket) return {SmbAnswer::NoServer, 0};
        // Nothing has come from the host yet: the connect may take the silence only.
        switch (connectBefore(socket.get(), address, port, std::min(limit, start + waits.silence))) {
        case Step::Done: break;
        case Step::Refused: continue;
        case Step::Silent: return {SmbAnswer::Silent, port};
        case Step::Failed: return {SmbAnswer::NoServer, port};
        }
        const std::vector<std::uint8_t> request = port == sessionPort ? netbiosSessionProbe() : smbNegotiateProbe();
        if (!sendAll(socket.get(), request, limit)) return {SmbAnswer::NoServer, port};
        std::vector<std::uint8_t> received;
        switch (readReply(socket.get(), received, waits.silence, limit)) {
        case ProbeReply::Smb: {
            SmbProbe probe{SmbAnswer::Answers, port, port == sessionPort};
            if (port == directPort && waitsForSmb2(socket.get(), received, waits.silence, limit))
                probe.connection = std::move(socket);
            return probe;
        }
        case ProbeReply::NotSmb: return {SmbAnswer::NoServer, port};
        case ProbeReply::Incomplete: return {SmbAnswer::Silent, port};
        }
    }
    return {SmbAnswer::NoServer, 0};
}

} // namespace platform
