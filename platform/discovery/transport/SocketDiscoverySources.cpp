/*
 * Runs the network discovery of one walk. start() puts the questions out and joins the sources to
 * the loop, so that waits before the window already read answers; results() takes them out again,
 * drives them as clients of its own run, gathers their hosts and drops them. WS-Discovery is asked
 * in every walk, while DNS-SD comes either from the desktop's service or from our own query, never
 * from both.
 */
#include "platform/discovery/transport/SocketDiscoverySources.h"

#include "platform/discovery/OwnSubnets.h"
#include "platform/discovery/transport/MdnsSource.h"
#include "platform/discovery/transport/WsdSource.h"

#include <algorithm>
#include <utility>

namespace platform {

SocketDiscoverySources::SocketDiscoverySources(std::unique_ptr<XmlParser> xml, DesktopDnsSdStart desktop,
                                               DiscoveryWindow window, std::shared_ptr<PollLoop> loop)
    : xml_(std::move(xml)), startDesktop_(std::move(desktop)), window_(window),
      loop_(loop ? std::move(loop) : std::make_shared<PollLoop>()) {}

SocketDiscoverySources::~SocketDiscoverySources() = default;

void SocketDiscoverySources::start() {
    // The loop holds plain pointers to its members, so they leave before the old sources are
    // replaced below.
    memberships_.clear();
    results_ = {};
    started_ = DiscoveryClock::now();
    subnets_ = net::multicastInterfaces();
    wsd_ = std::make_unique<WsdSource>(subnets_, *xml_);
    desktop_ = startDesktop_ ? startDesktop_() : nullptr;
    mdns_ = desktop_ ? nullptr : std::make_unique<MdnsSource>(subnets_);
    for (PollClient* source : running()) memberships_.push_back(loop_->join(*source));
}

std::vector<PollClient*> SocketDiscoverySources::running() const {
    std::vector<PollClient*> sources;
    if (!wsd_) return sources;
    sources.push_back(wsd_.get());
    if (desktop_) sources.push_back(desktop_.get());
    if (mdns_) sources.push_back(mdns_.get());
    return sources;
}

void SocketDiscoverySources::collect() {
    // Once results() has dropped the sources, the hosts gathered last stay as they are.
    if (!wsd_) return;
    results_.wsDiscovery = onOwnSubnets(wsd_->hosts(), subnets_);
    results_.dnsSd = onOwnSubnets(desktop_ ? desktop_->hosts() : mdns_->hosts(), subnets_);
}

const DiscoveryResults& SocketDiscoverySources::soFar() {
    collect();
    return results_;
}

const DiscoveryResults& SocketDiscoverySources::results(const DiscoveryMeanwhile& meanwhile) {
    if (!wsd_) return results_;
    // The window's own run serves them as its clients, whose exchanges under way keep it
    // open past its end.
    memberships_.clear();
    const std::vector<PollClient*> clients = running();
    const DiscoveryClock::time_point windowEnd = started_ + window_.collect;
    PollMeanwhile step;
    if (meanwhile)
        step = [&](DiscoveryClock::time_point until) {
            collect();
            return meanwhile(until, results_);
        };
    // For a caller that comes late the grace counts from now: 900 ms after start(), with the
    // default window, it ends at 1450 ms and not at 1200.
    loop_->run(clients, windowEnd, std::max(windowEnd, DiscoveryClock::now()) + window_.grace, {}, step);
    collect();
    // The sockets and the desktop's connection go now; the results stay for the walk.
    wsd_.reset();
    desktop_.reset();
    mdns_.reset();
    return results_;
}

} // namespace platform
