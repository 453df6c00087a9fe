#pragma once
// The discovery fixture's servers as hosts.tsv describes them.
#include "platform/discovery/DiscoveredHost.h"

#include <string>
#include <vector>

struct FixtureHost {
    platform::DiscoveredHost host; // name, group and address as WS-Discovery reports them
    bool wsdd = false;
    bool avahi = false;
};

std::vector<FixtureHost> fixtureHosts();
