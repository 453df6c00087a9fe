#pragma once
// The sources of the network neighbourhood beyond the NetBIOS browse list:
// WS-Discovery and DNS-SD, asked together when a walk begins and collected within a
// bounded window the first time the walk needs them.
#include "platform/discovery/DiscoveredHost.h"

#include <vector>

namespace platform {

struct DiscoveryResults {
    std::vector<DiscoveredHost> wsDiscovery;
    std::vector<DiscoveredHost> dnsSd;
};

class DiscoverySources {
public:
    virtual ~DiscoverySources() = default;
    // A walk begins: asks every source that can run; one that cannot stays silent.
    virtual void start() = 0;
    // The first call after start() waits out the rest of the window (1 s at most
    // after start(), and a little more for exchanges under way); later calls give the
    // same results at once.
    virtual const DiscoveryResults& results() = 0;
};

} // namespace platform
