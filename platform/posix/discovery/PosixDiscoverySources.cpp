#include "platform/posix/discovery/PosixDiscoverySources.h"

#include "platform/discovery/transport/MdnsSource.h"
#include "platform/discovery/transport/WsdSource.h"
#include "platform/posix/discovery/AvahiSource.h"

#include <algorithm>

namespace platform {

PosixDiscoverySources::PosixDiscoverySources(DiscoveryWindow window) : window_(window) {}

PosixDiscoverySources::~PosixDiscoverySources() = default;

void PosixDiscoverySources::start() {
    results_ = {};
    started_ = DiscoveryClock::now();
    const std::vector<Ipv4Address> interfaces = net::multicastInterfaces();
    wsd_ = std::make_unique<WsdSource>(interfaces, xml_);
    avahi_ = AvahiSource::start();
    mdns_ = avahi_ ? nullptr : std::make_unique<MdnsSource>(interfaces);
}

const DiscoveryResults& PosixDiscoverySources::results() {
    if (!wsd_) return results_;
    std::vector<PollClient*> clients{wsd_.get()};
    if (avahi_) clients.push_back(avahi_.get());
    if (mdns_) clients.push_back(mdns_.get());
    const DiscoveryClock::time_point windowEnd = started_ + window_.collect;
    runPollLoop(clients, windowEnd, std::max(windowEnd, DiscoveryClock::now()) + window_.grace);
    results_.wsDiscovery = wsd_->hosts();
    results_.dnsSd = avahi_ ? avahi_->hosts() : mdns_->hosts();
    // The sockets and the daemon's connection go now; the results stay for the walk.
    wsd_.reset();
    avahi_.reset();
    mdns_.reset();
    return results_;
}

} // namespace platform
