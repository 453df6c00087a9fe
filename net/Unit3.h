#pragma once
// The network unit: the walk of the network neighbourhood and host-name resolution.
#include "platform/HostLookup.h"
#include "platform/NetResource.h"
#include "platform/NetworkEnumeration.h"
#include "ui/Application.h"

#include <cstdint>
#include <string>
#include <vector>

// An ordered list of texts: unsorted, duplicates kept.
using TStringList = std::vector<std::string>;

// Walks the container `start` depth-first and appends the name of every server met to
// `list`, pumping the application's messages as it goes. Returns the result of opening
// `start`.
std::uint16_t EnumNetServers(platform::NetworkEnumeration& network, ui::Application& application,
                             const platform::NetResource* start, TStringList& list);

// The dotted text of the first IPv4 address of `name`. On false `address` is not written.
bool HostToIP(platform::HostLookup& hosts, const std::string& name, std::string& address);
