#pragma once
// The host names that the program's own lookups led to each address. The scan opens a
// host by the address it looked up for the host's name; the visit by address then finds
// the names it stands for, and with them the credentials whose scope names the host.
// An address that no lookup of ours gave has no names here.
#include "platform/HostLookup.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class ResolvedNames {
public:
    void note(std::string_view name, const Ipv4Address& address);
    const std::vector<std::string>& namesOf(const Ipv4Address& address) const;

private:
    std::map<Ipv4Address, std::vector<std::string>> names_;
};

} // namespace platform
