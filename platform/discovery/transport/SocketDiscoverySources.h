#pragma once
// WS-Discovery and DNS-SD over sockets: both asked when a walk begins, both collected
// in one poll loop. DNS-SD goes through the desktop's own service where the platform
// has one that runs (the Avahi daemon on Linux), through our own multicast DNS query
// otherwise.
#include "platform/discovery/DiscoverySources.h"
#include "platform/discovery/Ipv4Subnet.h"
#include "platform/discovery/XmlTree.h"
#include "platform/discovery/transport/PollLoop.h"

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

class MdnsSource;
class WsdSource;

// A desktop's DNS-SD service, as a client of the loop.
class DesktopDnsSd : public PollClient {
public:
    virtual const std::vector<DiscoveredHost>& hosts() const = 0;
};
// Null when the platform has none or it does not run.
using DesktopDnsSdStart = std::function<std::unique_ptr<DesktopDnsSd>()>;

struct DiscoveryWindow {
    // How long after the sources were asked their answers are collected: a
    // WS-Discovery responder may hold its ProbeMatch back for up to 500 ms, a DNS-SD
    // responder its answer for 120 ms; the rest is room for a slow link.
    std::chrono::milliseconds collect{650};
    // How much longer exchanges already under way (a Resolve, a Get, a follow-up
    // question) may take once the window has closed. A window ends at once when none
    // is, so a quiet network costs no more than `collect`.
    std::chrono::milliseconds grace{550};
};

class SocketDiscoverySources final : public DiscoverySources {
public:
    // The window runs `loop` (if given), whose members go on meanwhile; from start() the
    // sources are members of it, so that any wait of the walk's before the window's
    // serves them too.
    SocketDiscoverySources(std::unique_ptr<XmlParser> xml, DesktopDnsSdStart desktop, DiscoveryWindow window = {},
                           std::shared_ptr<PollLoop> loop = nullptr);
    ~SocketDiscoverySources() override;
    SocketDiscoverySources(const SocketDiscoverySources&) = delete;
    SocketDiscoverySources& operator=(const SocketDiscoverySources&) = delete;

    void start() override;
    const DiscoveryResults& results(const DiscoveryMeanwhile& meanwhile) override;
    const DiscoveryResults& soFar() override;

private:
    // The sources, while they run.
    std::vector<PollClient*> running() const;
    void collect();

    std::unique_ptr<XmlParser> xml_;
    DesktopDnsSdStart startDesktop_;
    DiscoveryWindow window_;
    std::shared_ptr<PollLoop> loop_;
    DiscoveryClock::time_point started_{};
    // The client's subnets when the walk began: announced hosts beyond them are dropped.
    std::vector<Ipv4Subnet> subnets_;
    std::unique_ptr<WsdSource> wsd_;
    std::unique_ptr<DesktopDnsSd> desktop_;
    std::unique_ptr<MdnsSource> mdns_;
    DiscoveryResults results_;
    // Goes before the sources it stands for.
    std::vector<PollLoop::Membership> memberships_;
};

} // namespace platform
