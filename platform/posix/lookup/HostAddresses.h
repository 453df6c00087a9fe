#pragma once
// Host names resolved once for the life of the process. A folder path names its host
// by the computer name; connecting by that name makes libsmbclient wait out its own
// broadcast lookups on every connection, connecting by address does not.
#include "platform/HostLookup.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace platform {

class HostAddresses {
public:
    explicit HostAddresses(std::unique_ptr<HostLookup> lookup);

    // The first address of `host` (a name or a dotted address). A name that does not
    // resolve is asked again next time: the host may have come up since.
    std::optional<Ipv4Address> addressOf(const std::string& host);

private:
    std::unique_ptr<HostLookup> lookup_;
    std::map<std::string, Ipv4Address> known_;
};

} // namespace platform
