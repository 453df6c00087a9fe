/*
 * Moves length-prefixed frames over a non-blocking socket. send() appends to out_ and flush()
 * writes as much as the socket takes; receive() repeats flushing, waiting and reading into in_
 * until frameReady() can cut out a whole frame. Queued bytes therefore move only inside send() and
 * receive(). outSent_ and inUsed_ mark how far each buffer is used up, and a send error is kept in
 * sendError_ until receive() reports it.
 */
#include "platform/posix/smb2/Transport.h"

#include "platform/posix/PeerSilence.h"

#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

namespace platform::smb2 {
namespace {

constexpr std::size_t kFrameHeader = 4;
constexpr std::size_t kReadChunk = std::size_t{256} * 1024;

int millisecondsUntil(Deadline deadline) {
    // Rounded up, so that 0.4 ms left waits 1 ms instead of polling with zero in a busy loop. The
    // cap keeps a far deadline within an int; pollFor() simply goes round again.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 60'000));
}

Failure connectionFailure(int error) {
    return error == ETIMEDOUT || error == EHOSTUNREACH || error == ENETUNREACH ? Failure::NoAnswer : Failure::Refused;
}

// Waits until `fd` has one of `events` or `deadline` passes: the events that came.
Outcome<short> pollFor(int fd, short events, Deadline deadline) {
    for (;;) {
        pollfd waiting{fd, events, 0};
        const int ready = ::poll(&waiting, 1, millisecondsUntil(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return Failure::Refused;
        if (ready > 0) return waiting.revents;
        // A poll that ran out may have reached only the 60 s cap, so the clock decides.
        if (Clock::now() >= deadline) return Failure::NoAnswer;
    }
}

} // namespace

Outcome<short> Transport::waitFor(short events, Deadline deadline) const {
    return wait_ ? wait_(socket_.get(), events, deadline) : pollFor(socket_.get(), events, deadline);
}

Outcome<Transport> Transport::connect(const sockaddr_in& to, Deadline deadline, SocketWait wait) {
    UniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!socket) return Failure::Refused;
    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
        if (errno != EINPROGRESS) return connectionFailure(errno);
        // The socket turns writable when the handshake ends either way; SO_ERROR below tells
        // success from failure.
        const Outcome<short> ready = wait ? wait(socket.get(), POLLOUT, deadline) : pollFor(socket.get(), POLLOUT, deadline);
        if (!ready.ok()) return ready.failure();
        int error = 0;
        socklen_t size = sizeof error;
        if (::getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, &error, &size) != 0) return Failure::Refused;
        if (error != 0) return connectionFailure(error);
    }
    return adopt(std::move(socket), std::move(wait));
}

Transport Transport::adopt(UniqueFd socket, SocketWait wait) {
    // A request goes out at once, not held back until the last one is acknowledged.
    const int on = 1;
    ::setsockopt(socket.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return Transport(std::move(socket), std::move(wait));
}

void Transport::send(ByteView message) {
    const auto length = static_cast<std::uint32_t>(message.size());
    // The length goes out high byte first: 300 bytes are announced as 00 00 01 2c.
    out_.push_back(0);
    out_.push_back(static_cast<std::uint8_t>(length >> 16));
    out_.push_back(static_cast<std::uint8_t>(length >> 8));
    out_.push_back(static_cast<std::uint8_t>(length));
    out_.insert(out_.end(), message.begin(), message.end());
    flush();
}

bool Transport::flush() {
    while (sendError_ == 0 && outSent_ < out_.size()) {
        // Without MSG_NOSIGNAL, writing to a connection the server has closed would raise SIGPIPE,
        // which ends the process by default.
        const ssize_t sent = ::send(socket_.get(), out_.data() + outSent_, out_.size() - outSent_, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (sent < 0) {
            sendError_ = errno;
            break;
        }
        outSent_ += static_cast<std::size_t>(sent);
    }
    // Emptied only once all is sent, since sending() and the poll events in receive() go by
    // whether out_ is empty.
    if (outSent_ == out_.size()) {
        out_.clear();
        outSent_ = 0;
    }
    return sendError_ == 0;
}

// Nothing means that more bytes are needed; otherwise the result is a frame or a framing failure.
std::optional<Outcome<Bytes>> Transport::frameReady(std::size_t limit) {
    const std::size_t have = in_.size() - inUsed_;
    if (have < kFrameHeader) return std::nullopt;
    const std::uint8_t* head = in_.data() + inUsed_;
    const std::size_t length = std::size_t{head[1]} << 16 | std::size_t{head[2]} << 8 | head[3];
    // Judged from the header alone, so an oversized frame fails at once instead of filling in_
    // first.
    if (head[0] != 0 || length > limit || length == 0) return Outcome<Bytes>(Failure::ProtocolError);
    if (have - kFrameHeader < length) return std::nullopt;
    Bytes frame(head + kFrameHeader, head + kFrameHeader + length);
    inUsed_ += kFrameHeader + length;
    if (inUsed_ == in_.size()) {
        in_.clear();
        inUsed_ = 0;
    }
    return Outcome<Bytes>(std::move(frame));
}

Outcome<Bytes> Transport::receive(Deadline deadline, std::size_t limit) {
    for (;;) {
        // One read can bring several frames, so the buffer is asked before the socket. A frame
        // already here is also handed out before a send error is reported.
        if (std::optional<Outcome<Bytes>> frame = frameReady(limit)) return std::move(*frame);
        if (!flush()) return Failure::Refused;
        // Writability is asked for only while bytes are queued; an idle socket is nearly always
        // writable and would make this loop spin.
        const Outcome<short> ready =
            waitFor(static_cast<short>(POLLIN | (out_.empty() ? 0 : POLLOUT)), deadline);
        if (!ready.ok()) return ready.failure();
        if (!(ready.value() & (POLLIN | POLLHUP | POLLERR))) continue;
        // Frames already handed out are dropped before new bytes are added, so in_ does not keep
        // growing over a long connection.
        if (inUsed_ > 0) {
            in_.erase(in_.begin(), in_.begin() + static_cast<std::ptrdiff_t>(inUsed_));
            inUsed_ = 0;
        }
        if (!chunk_) chunk_ = std::make_unique_for_overwrite<std::uint8_t[]>(kReadChunk);
        const ssize_t got = ::recv(socket_.get(), chunk_.get(), kReadChunk, 0);
        if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        // Zero bytes mean that the server closed its side.
        if (got <= 0) return Failure::Refused;
        in_.insert(in_.end(), chunk_.get(), chunk_.get() + got);
        // Any bytes count as a sign of life, even part of a frame, so a large reply on a slow link
        // does not look like silence.
        lastHeard_ = Clock::now();
    }
}

Clock::duration Transport::patience(Clock::duration atLeast) const {
    return std::max<Clock::duration>(atLeast, threeLossesOf(socket_.get()));
}

} // namespace platform::smb2
