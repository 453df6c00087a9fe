#pragma once
// WS-Discovery and DNS-SD over sockets: both asked when a walk begins, both collected
// in one poll loop. DNS-SD goes through the desktop's own service where the platform
// has one that runs (the Avahi daemon on Linux), through our own multicast DNS query
// otherwise.
#include "platform/discovery/DiscoverySources.h"
#include "platform/discovery/XmlTree.h"
#include "platform/discovery/transport/PollLoop.h"

#include <chrono>
#include <functional>
#include <memory>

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
    // How long after the sources were asked their answers are collected.
    std::chrono::milliseconds collect{1000};
    // How much longer exchanges already under way (a Get, a follow-up question)
    // may take once the window has closed.
    std::chrono::milliseconds grace{200};
};

class SocketDiscoverySources final : public DiscoverySources {
public:
    SocketDiscoverySources(std::unique_ptr<XmlParser> xml, DesktopDnsSdStart desktop, DiscoveryWindow window = {});
    ~SocketDiscoverySources() override;
    SocketDiscoverySources(const SocketDiscoverySources&) = delete;
    SocketDiscoverySources& operator=(const SocketDiscoverySources&) = delete;

    void start() override;
    const DiscoveryResults& results(const DiscoveryMeanwhile& meanwhile) override;

private:
    std::unique_ptr<XmlParser> xml_;
    DesktopDnsSdStart startDesktop_;
    DiscoveryWindow window_;
    DiscoveryClock::time_point started_{};
    std::unique_ptr<WsdSource> wsd_;
    std::unique_ptr<DesktopDnsSd> desktop_;
    std::unique_ptr<MdnsSource> mdns_;
    DiscoveryResults results_;
};

} // namespace platform
