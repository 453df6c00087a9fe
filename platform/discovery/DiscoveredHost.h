#pragma once
// A server that a discovery source found: its name, the workgroup or domain it
// reported, and the address it answered from.
#include "platform/HostLookup.h"

#include <string>

namespace platform {

enum class HostGroupKind { Workgroup, Domain };

struct DiscoveredHost {
    std::string name;
    HostGroupKind groupKind = HostGroupKind::Workgroup;
    std::string group; // empty for a source that reports none (DNS-SD)
    Ipv4Address address{};

    bool operator==(const DiscoveredHost&) const = default;
};

} // namespace platform
