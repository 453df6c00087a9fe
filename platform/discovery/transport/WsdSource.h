#pragma once
// Computers announced by WS-Discovery: a Probe multicast through every interface, a
// Resolve for each endpoint that answers without a transport address, and a
// metadata Get over HTTP for each, with bounded waits and sizes.
#include "platform/discovery/WsdExchange.h"
#include "platform/discovery/transport/PollLoop.h"
#include "platform/discovery/transport/UdpSockets.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {

class WsdSource final : public PollClient {
public:
    // Sends the Probe at once. Without a usable interface it stays silent.
    WsdSource(const std::vector<Ipv4Subnet>& interfaces, XmlParser& xml);
    ~WsdSource() override;
    WsdSource(const WsdSource&) = delete;
    WsdSource& operator=(const WsdSource&) = delete;

    void watch(std::vector<net::PollEntry>& entries) override;
    void ready(std::span<const net::PollEntry> entries, DiscoveryClock::time_point now) override;
    bool busy(DiscoveryClock::time_point now) const override;
    DiscoveryClock::time_point wakeUp() const override;
    void held(DiscoveryClock::duration away) override;

    const std::vector<DiscoveredHost>& hosts() const { return exchange_.hosts(); }

private:
    struct Fetch;
    void start(const WsdFetch& fetch, DiscoveryClock::time_point now);

    UdpSockets sockets_;
    WsdExchange exchange_;
    std::vector<std::unique_ptr<Fetch>> fetches_;
    DiscoveryClock::time_point lastResolve_{};
};

} // namespace platform
