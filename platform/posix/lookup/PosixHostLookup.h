#pragma once
// Host-name lookup for the scan: the walk's name lookups (NameLookups), which the
// look-ahead may have begun before the scan asks.
#include "platform/HostLookup.h"
#include "platform/posix/lookup/NameLookups.h"

#include <memory>

namespace platform {

class PosixHostLookup final : public HostLookup {
public:
    explicit PosixHostLookup(std::shared_ptr<NameLookups> names) : names_(std::move(names)) {}
    // Lookups of its own, on a poll loop of its own; the arguments as NameLookups takes them.
    explicit PosixHostLookup(std::shared_ptr<const LearnedAddresses> learned = nullptr,
                             NameLookups::Credentialed credentialed = {},
                             std::shared_ptr<ResolvedNames> resolved = nullptr);
    std::vector<Ipv4Address> lookup(const char* name) override;

private:
    std::shared_ptr<NameLookups> names_;
};

} // namespace platform
