/*
 * Keeps a set of name keys and a set of addresses, and refuses a server found in either.
 */
#include "platform/discovery/GivenServers.h"

#include "platform/discovery/HostNames.h"

namespace platform {

void GivenServers::clear() {
    names_.clear();
    addresses_.clear();
}

bool GivenServers::give(std::string_view name, const std::optional<Ipv4Address>& address) {
    std::string key = hostNameKey(name);
    // Both tests come before any insert, so a refused server changes neither set.
    if (names_.count(key) || (address && addresses_.count(*address))) return false;
    names_.insert(std::move(key));
    if (address) addresses_.insert(*address);
    return true;
}

} // namespace platform
