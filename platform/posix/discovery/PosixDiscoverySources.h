#pragma once
// WS-Discovery and DNS-SD on Linux: both asked when a walk begins, both collected
// in one poll loop. DNS-SD goes through the Avahi daemon where one runs and through
// our own multicast DNS query where none does.
#include "platform/discovery/DiscoverySources.h"
#include "platform/posix/discovery/LibxmlParser.h"
#include "platform/discovery/transport/PollLoop.h"

#include <chrono>
#include <memory>

namespace platform {

class AvahiSource;
class MdnsSource;
class WsdSource;

struct DiscoveryWindow {
    // How long after the sources were asked their answers are collected.
    std::chrono::milliseconds collect{1000};
    // How much longer exchanges already under way (a Get, a follow-up question)
    // may take once the window has closed.
    std::chrono::milliseconds grace{200};
};

class PosixDiscoverySources final : public DiscoverySources {
public:
    explicit PosixDiscoverySources(DiscoveryWindow window = {});
    ~PosixDiscoverySources() override;
    PosixDiscoverySources(const PosixDiscoverySources&) = delete;
    PosixDiscoverySources& operator=(const PosixDiscoverySources&) = delete;

    void start() override;
    const DiscoveryResults& results() override;

private:
    DiscoveryWindow window_;
    LibxmlParser xml_;
    DiscoveryClock::time_point started_{};
    std::unique_ptr<WsdSource> wsd_;
    std::unique_ptr<AvahiSource> avahi_;
    std::unique_ptr<MdnsSource> mdns_;
    DiscoveryResults results_;
};

} // namespace platform
