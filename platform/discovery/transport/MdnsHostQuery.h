#pragma once
// Asks multicast DNS for the address of NAME.local, through every interface, as a
// client of the poll loop: how a host that only announces itself over mDNS (a NAS, a
// Mac, a Linux box with Avahi) is found by its name.
#include "platform/HostLookup.h"
#include "platform/discovery/DnsMessage.h"
#include "platform/discovery/transport/PollLoop.h"
#include "platform/discovery/transport/UdpSockets.h"

#include <optional>
#include <string_view>
#include <vector>

namespace platform {

class MdnsHostQuery final : public PollClient {
public:
    // Sends the query at once, and once more half way through `timeout`. Sends nothing
    // for a name that is no single DNS label (a dotted name is DNS's to answer).
    MdnsHostQuery(std::string_view name, const std::vector<Ipv4Subnet>& interfaces,
                  std::chrono::milliseconds timeout);

    const std::optional<Ipv4Address>& answer() const { return answer_; }

    void watch(std::vector<net::PollEntry>& entries) override;
    void ready(std::span<const net::PollEntry> entries, DiscoveryClock::time_point now) override;
    bool busy(DiscoveryClock::time_point now) const override;
    DiscoveryClock::time_point wakeUp() const override;

private:
    void send() const;

    UdpSockets sockets_;
    std::uint16_t id_;
    DnsName name_;
    DiscoveryClock::time_point resend_;
    DiscoveryClock::time_point deadline_;
    bool resent_ = false;
    std::optional<Ipv4Address> answer_;
};

} // namespace platform
