#pragma once
// The ICMP echo exchange on Linux: an unprivileged ICMP datagram socket where
// net.ipv4.ping_group_range allows one, a raw socket (root or CAP_NET_RAW) otherwise.
#include "platform/IcmpSocket.h"
#include "platform/posix/UniqueFd.h"

#include <utility>

namespace platform {

class IcmpEchoSocket final : public IcmpSocket {
public:
    IcmpEchoSocket() = default;
    // `raw`: the raw socket that a program without rights of its own opened at start-up
    // (takeRawIcmpSocket), used where a datagram socket is not allowed.
    explicit IcmpEchoSocket(UniqueFd raw) : raw_(std::move(raw)) {}

    // A datagram socket delivers no IP header and reports unreachable and
    // time-exceeded answers through its error queue; the counts it returns are made
    // to read as a raw socket's would, IP headers included.
    int exchange(const EchoRequest& request) override;

private:
    UniqueFd raw_;
};

} // namespace platform
