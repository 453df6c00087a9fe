#pragma once
// One ICMP echo exchange under way, for a poll loop: the request goes out when the
// exchange is made, and the answer is read whenever its socket has something. Many
// can run at once, each on a socket of its own.
#include "platform/posix/icmp/IcmpChannel.h"

#include <netinet/in.h>

#include <chrono>
#include <cstdint>
#include <optional>

namespace platform {

class EchoExchange {
public:
    using Clock = std::chrono::steady_clock;

    // Sends the request. Failures raise std::runtime_error with the texts users see.
    EchoExchange(IcmpChannel channel, in_addr host, std::uint16_t sequence, Clock::time_point deadline);

    int socket() const { return channel_.fd.get(); }
    Clock::time_point deadline() const { return deadline_; }

    // Reads what the socket has, a bounded amount at a time; `failed`: the wait reported
    // an error pending on it, which is then all that is read. Other traffic is passed
    // over.
    void heard(bool failed);

    // The byte count of the answer as a raw socket reads it (IP header included), once
    // it is in. A datagram socket delivers no IP header and reports unreachable and
    // time-exceeded answers through its error queue; its counts are made to read as a
    // raw socket's would.
    std::optional<int> answer() const { return answer_; }

private:
    IcmpChannel channel_;
    std::uint16_t sequence_;
    Clock::time_point deadline_;
    std::optional<int> answer_;
};

} // namespace platform
