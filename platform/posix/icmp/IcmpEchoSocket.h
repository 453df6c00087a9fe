#pragma once
// The ICMP echo exchange on Linux: an unprivileged ICMP datagram socket where
// net.ipv4.ping_group_range allows one, a raw socket (root or CAP_NET_RAW) otherwise.
#include "platform/IcmpSocket.h"
#include "platform/discovery/transport/PollLoop.h"
#include "platform/posix/UniqueFd.h"

#include <chrono>
#include <memory>
#include <utility>

namespace platform {

class IcmpEchoSocket final : public IcmpSocket {
public:
    IcmpEchoSocket() = default;
    // `raw`: the raw socket that a program without rights of its own opened at start-up
    // (takeRawIcmpSocket), used where a datagram socket is not allowed.
    // The wait for the answer runs `loop`, if given, whose members go on meanwhile.
    explicit IcmpEchoSocket(UniqueFd raw, std::shared_ptr<PollLoop> loop = nullptr)
        : raw_(std::move(raw)), loop_(std::move(loop)) {}

    int exchange(const EchoRequest& request) override;

private:
    // Waits for the answer until `deadline`: poll's events, 0 when none came.
    short waitFor(int fd, std::chrono::steady_clock::time_point deadline) const;

    UniqueFd raw_;
    std::shared_ptr<PollLoop> loop_;
};

} // namespace platform
