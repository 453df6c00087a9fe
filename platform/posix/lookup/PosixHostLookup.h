#pragma once
// Host-name lookup the way Windows does it for a computer name, with what discovery
// learned first: the addresses that WS-Discovery and DNS-SD gave in the current walk,
// then the system resolver (hosts file, DNS), then a NetBIOS name query on the local
// networks and a multicast DNS query for NAME.local sent together, the first answer
// winning.
#include "platform/HostLookup.h"
#include "platform/discovery/LearnedAddresses.h"

#include <memory>

namespace platform {

class PosixHostLookup final : public HostLookup {
public:
    // `learned` may be null: then only the name services are asked.
    explicit PosixHostLookup(std::shared_ptr<const LearnedAddresses> learned = nullptr);
    std::vector<Ipv4Address> lookup(const char* name) override;

private:
    std::shared_ptr<const LearnedAddresses> learned_;
};

} // namespace platform
