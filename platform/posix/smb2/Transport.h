#pragma once
// One TCP connection to port 445 carrying SMB2 frames (a zero byte and a 24-bit length
// before each), over a non-blocking socket: every wait ends at the caller's deadline.
#include "platform/posix/UniqueFd.h"
#include "platform/posix/smb2/ByteCodec.h"
#include "platform/posix/smb2/Smb2Client.h"

#include <netinet/in.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

namespace platform::smb2 {

class Transport {
public:
    // Refused when the host refuses or resets; NoAnswer when the deadline passes first.
    static Outcome<Transport> connect(const sockaddr_in& to, Deadline deadline, SocketWait wait = {});
    // Carries frames over a connection made elsewhere (a non-blocking socket).
    static Transport adopt(UniqueFd socket, SocketWait wait = {});

    // Queues `message` (one SMB2 message or a compound) as a frame and sends what it can
    // without waiting.
    void send(ByteView message);
    // Sends what is queued while waiting for the next whole frame: NoAnswer when the
    // deadline passes first, Refused when the server closes or resets the connection,
    // ProtocolError when the frame is longer than `limit` or not framed as SMB2.
    Outcome<Bytes> receive(Deadline deadline, std::size_t limit);

    // When the last bytes came from the server (the connection's start before any).
    Deadline lastHeard() const { return lastHeard_; }
    // How long the server may send nothing before it counts as silent: `atLeast`, or
    // longer where this link's own retransmissions can take longer.
    Clock::duration patience(Clock::duration atLeast) const;

    // For a poll loop that watches the connection: its socket, and whether bytes wait
    // to be sent (then writability matters too).
    int socket() const { return socket_.get(); }
    bool sending() const { return !out_.empty(); }

private:
    Transport(UniqueFd socket, SocketWait wait) : socket_(std::move(socket)), wait_(std::move(wait)) {}
    Outcome<short> waitFor(short events, Deadline deadline) const;
    // False after a send error; the error is reported by the next receive.
    bool flush();
    std::optional<Outcome<Bytes>> frameReady(std::size_t limit);

    UniqueFd socket_;
    SocketWait wait_;
    Bytes out_;
    std::size_t outSent_ = 0;
    Bytes in_;
    std::size_t inUsed_ = 0; // bytes of in_ already handed out
    // What one read takes in: left uninitialised, as recv writes what it reads, so a
    // connection that reads little touches little of it.
    std::unique_ptr<std::uint8_t[]> chunk_;
    int sendError_ = 0;
    Deadline lastHeard_ = Clock::now();
};

} // namespace platform::smb2
