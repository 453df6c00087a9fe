#pragma once
// Host-name lookup the way Windows does it for a computer name, with what discovery
// learned first: the addresses that WS-Discovery and DNS-SD gave in the current walk,
// then the system resolver (hosts file, DNS), then a NetBIOS name query on the local
// networks and a multicast DNS query for NAME.local sent together, the first answer
// winning. For a host that the user's credentials are for, the system resolver comes
// first: an announcement (which any device can send) never replaces its answer, so
// that a device announcing another host's name does not collect that host's logon.
#include "platform/HostLookup.h"
#include "platform/discovery/LearnedAddresses.h"
#include "platform/posix/lookup/ResolvedNames.h"

#include <functional>
#include <memory>
#include <string_view>

namespace platform {

class PosixHostLookup final : public HostLookup {
public:
    // Whether credentials are in scope for a host name.
    using Credentialed = std::function<bool(std::string_view name)>;

    // `learned` may be null: then only the name services are asked. `credentialed`
    // empty: no host has credentials. Each name found goes to `resolved`, if any.
    explicit PosixHostLookup(std::shared_ptr<const LearnedAddresses> learned = nullptr,
                             Credentialed credentialed = {}, std::shared_ptr<ResolvedNames> resolved = nullptr);
    std::vector<Ipv4Address> lookup(const char* name) override;

private:
    std::vector<Ipv4Address> find(const char* name) const;

    std::shared_ptr<const LearnedAddresses> learned_;
    Credentialed credentialed_;
    std::shared_ptr<ResolvedNames> resolved_;
};

} // namespace platform
