#pragma once
// The addresses that discovery learned in the current walk, by computer name: the
// host lookup asks them first, before any name service.
#include "platform/HostLookup.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class LearnedAddresses {
public:
    void clear() { known_.clear(); }
    // Keeps the first address learned for a name (names compare ignoring case).
    void learn(std::string_view name, const Ipv4Address& address);
    std::optional<Ipv4Address> addressOf(std::string_view name) const;

private:
    std::map<std::string, Ipv4Address> known_;
};

} // namespace platform
