#pragma once
// Asks the local network for a computer's address with a NetBIOS name query, the way
// Windows resolves a bare computer name that no other name service knows.
#include "platform/HostLookup.h"

#include <netinet/in.h>

#include <chrono>
#include <optional>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr std::uint16_t NETBIOS_NAME_PORT = 137;

// Sends the query for `name` to every target, once at the start and once more half
// way through `timeout`, and returns the address in the first positive reply that
// comes from a target's port. Nothing when `name` is no NetBIOS name, no target
// answers in time or the socket cannot be set up.
std::optional<Ipv4Address> queryNetbiosName(std::string_view name, const std::vector<sockaddr_in>& targets,
                                             std::chrono::milliseconds timeout);

} // namespace platform
