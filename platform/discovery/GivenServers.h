#pragma once
// The servers one walk of the network has given so far, so that a server that an
// earlier source gave (the same name ignoring case, or the same address) is not
// given again, and no host is probed and searched twice.
#include "platform/HostLookup.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace platform {

class GivenServers {
public:
    // A new walk: nothing given yet.
    void clear();
    // True, and the server is recorded, when neither its name nor its address (when
    // known) was given before in this walk.
    bool give(std::string_view name, const std::optional<Ipv4Address>& address);

private:
    std::set<std::string> names_;
    std::set<Ipv4Address> addresses_;
};

} // namespace platform
