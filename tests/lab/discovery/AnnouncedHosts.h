#pragma once
// The hosts of the lab network the tests run in that WS-Discovery or DNS-SD announce, as
// the lab's hosts table describes them.
#include "platform/discovery/DiscoveredHost.h"

#include <vector>

struct AnnouncedHost {
    platform::DiscoveredHost host; // name, group and address as WS-Discovery reports them
    bool wsdd = false;
    bool avahi = false;
    bool netbios = false; // nmbd answers name queries for it
};

std::vector<AnnouncedHost> announcedHosts();
