#pragma once
// The sources of the network neighbourhood beyond the NetBIOS browse list:
// WS-Discovery and DNS-SD, asked together when a walk begins and collected within a
// bounded window the first time the walk needs them.
#include "platform/discovery/DiscoveredHost.h"

#include <chrono>
#include <functional>
#include <vector>

namespace platform {

struct DiscoveryResults {
    std::vector<DiscoveredHost> wsDiscovery;
    std::vector<DiscoveredHost> dnsSd;
};

// Work a walk does while it waits for the window: called between the sources' own
// exchanges with the moment by which it should hand the thread back and the hosts found
// so far; says whether it has more to do at once (otherwise it is called again when the
// sources have had their turn).
using DiscoveryMeanwhile =
    std::function<bool(std::chrono::steady_clock::time_point until, const DiscoveryResults& soFar)>;

class DiscoverySources {
public:
    virtual ~DiscoverySources() = default;
    // A walk begins: asks every source that can run; one that cannot stays silent.
    virtual void start() = 0;
    // The first call after start() waits out the rest of the window (650 ms after
    // start(), up to 1.2 s while exchanges are under way), doing `meanwhile`'s work (if
    // any) in steps while the window is open; later calls give the same results at
    // once.
    virtual const DiscoveryResults& results(const DiscoveryMeanwhile& meanwhile) = 0;
    // What has come in so far, at once: before results() (and where the sources are
    // served by a loop the walk runs anyway) the hosts heard of by now, after it the
    // results.
    virtual const DiscoveryResults& soFar() = 0;
};

} // namespace platform
