#pragma once
// Host-name lookup the way Windows does it for a computer name: the system resolver
// first (hosts file, DNS), then a NetBIOS name query on the local networks.
#include "platform/HostLookup.h"

namespace platform {

class PosixHostLookup final : public HostLookup {
public:
    std::vector<Ipv4Address> lookup(const char* name) override;
};

} // namespace platform
