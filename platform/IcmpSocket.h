#pragma once
// One ICMP echo exchange on a socket opened for it and closed after it. The adapter
// chooses the identifier and the 44 data bytes.
// Failures raise std::runtime_error with the texts users see:
// "Cannot allocate socket.", "Socket Error # %d\r\n<system text>",
// "Not enough bytes received", and from the Windows echo service "Non-echo type
// response received". Other traffic that arrives during the wait is no failure.
#include <cstdint>
#include <string>

namespace platform {

struct EchoRequest {
    std::string host;        // dotted IPv4 address text
    std::uint16_t sequence = 0;
    int timeoutMs = 0;       // the wait, counted from its start
};

class IcmpSocket {
public:
    virtual ~IcmpSocket() = default;
    // Sends one 52-byte echo request and returns the byte count of the answer as read
    // (IP header included), or 0 when the time runs out. Echo replies and echo
    // requests with the sequence number, and unreachable / time-exceeded reports
    // quoting it, are answers.
    virtual int exchange(const EchoRequest& request) = 0;
};

} // namespace platform
