#pragma once
// Host-name lookup, shaped like gethostbyname: the host's IPv4 addresses in the
// order the resolver gives them.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

using Ipv4Address = std::array<std::uint8_t, 4>; // network byte order

class HostLookup {
public:
    virtual ~HostLookup() = default;
    // Empty when the name does not resolve (or the resolver cannot be reached).
    virtual std::vector<Ipv4Address> lookup(const char* name) = 0;
};

} // namespace platform
