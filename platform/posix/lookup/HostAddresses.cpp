/*
 * Answers from a map of earlier successes and asks the owned lookup only on a miss.
 */
#include "platform/posix/lookup/HostAddresses.h"

#include <utility>

namespace platform {

HostAddresses::HostAddresses(std::unique_ptr<HostLookup> lookup) : lookup_(std::move(lookup)) {}

std::optional<Ipv4Address> HostAddresses::addressOf(const std::string& host) {
    // Keys compare byte for byte, so NAS and nas are resolved separately.
    if (const auto known = known_.find(host); known != known_.end()) return known->second;
    const std::vector<Ipv4Address> found = lookup_->lookup(host.c_str());
    if (found.empty()) return std::nullopt;
    known_.emplace(host, found.front());
    return found.front();
}

} // namespace platform
