/*
 * Stores addresses under hostNameKey and looks them up the same way, so both sides must keep using
 * that key.
 */
#include "platform/discovery/LearnedAddresses.h"

#include "platform/discovery/HostNames.h"

namespace platform {

void LearnedAddresses::learn(std::string_view name, const Ipv4Address& address) {
    // emplace leaves an existing entry alone, where operator[] with an assignment would overwrite
    // it.
    known_.emplace(hostNameKey(name), address);
}

std::optional<Ipv4Address> LearnedAddresses::addressOf(std::string_view name) const {
    const auto found = known_.find(hostNameKey(name));
    if (found == known_.end()) return std::nullopt;
    return found->second;
}

} // namespace platform
