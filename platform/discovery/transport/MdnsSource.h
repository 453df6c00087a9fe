#pragma once
// SMB servers announced by DNS-SD, asked for with our own one-shot multicast DNS
// query where no Avahi daemon runs: a legacy unicast query for PTR _smb._tcp.local
// through every interface, then SRV and A questions for what the answers left open.
#include "platform/discovery/DnsSdBrowse.h"
#include "platform/discovery/transport/PollLoop.h"
#include "platform/discovery/transport/UdpSockets.h"

#include <vector>

namespace platform {

class MdnsSource final : public PollClient {
public:
    // Sends the query at once. Without a usable interface it stays silent.
    explicit MdnsSource(const std::vector<Ipv4Subnet>& interfaces);

    void watch(std::vector<net::PollEntry>& entries) override;
    void ready(std::span<const net::PollEntry> entries, DiscoveryClock::time_point now) override;
    bool busy(DiscoveryClock::time_point now) const override;
    DiscoveryClock::time_point wakeUp() const override;

    std::vector<DiscoveredHost> hosts() const { return browse_.hosts(); }

private:
    void ask(const DnsQuestion& question, DiscoveryClock::time_point now);

    UdpSockets sockets_;
    std::uint16_t id_;
    DnsSdBrowse browse_;
    std::vector<DnsQuestion> asked_;
    DiscoveryClock::time_point lastAsked_{};
};

} // namespace platform
