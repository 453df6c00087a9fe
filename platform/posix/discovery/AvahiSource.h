#pragma once
// SMB servers announced by DNS-SD, through the Avahi daemon where one runs: a
// browse for _smb._tcp and a resolve of each instance to its host and IPv4 address.
// Avahi's event loop interface is served by our poll loop, so no thread and no loop
// of Avahi's own is needed.
#include "platform/discovery/DiscoveredHost.h"
#include "platform/discovery/transport/SocketDiscoverySources.h"

#include <avahi-common/watch.h>

#include <memory>
#include <vector>

struct AvahiClient;

namespace platform {

struct AvahiLibrary;

class AvahiSource final : public DesktopDnsSd {
public:
    // Null when libavahi-client cannot be loaded or no daemon answers: the caller
    // asks with its own query then.
    static std::unique_ptr<AvahiSource> start();
    ~AvahiSource() override;
    AvahiSource(const AvahiSource&) = delete;
    AvahiSource& operator=(const AvahiSource&) = delete;

    void watch(std::vector<net::PollEntry>& entries) override;
    void ready(std::span<const net::PollEntry> entries, DiscoveryClock::time_point now) override;
    bool busy(DiscoveryClock::time_point now) const override;
    DiscoveryClock::time_point wakeUp() const override;

    const std::vector<DiscoveredHost>& hosts() const override { return hosts_; }

    // Avahi's callbacks land here.
    struct Events;

private:
    explicit AvahiSource(const AvahiLibrary& avahi);

    const AvahiLibrary& avahi_;
    AvahiPoll poll_{};
    std::vector<std::unique_ptr<AvahiWatch>> watches_;
    std::vector<std::unique_ptr<AvahiTimeout>> timeouts_;
    std::vector<AvahiWatch*> watched_; // in the order watch() laid them out
    AvahiClient* client_ = nullptr;
    bool failed_ = false;
    bool allForNow_ = false;
    int resolving_ = 0;
    std::vector<DiscoveredHost> hosts_;
};

} // namespace platform
