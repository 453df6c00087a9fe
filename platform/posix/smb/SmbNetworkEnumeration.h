#pragma once
// The network neighbourhood: the root holds one provider per source (the NetBIOS browse
// list, WS-Discovery, DNS-SD), each provider its workgroups or domains, each of those
// its servers, and each server its shares over libsmbclient. Browse lists are read over
// SMB1 (servers serve them over nothing else), shares over the best protocol the server
// offers. Opening the root begins a walk: the discovery sources are asked then and
// collected when the walk reaches them, and a server that an earlier source of the walk
// gave is not given again. While the walk waits for the discovery window, the servers
// it found are visited ahead (probe and share list), those of the browse list first, in
// the order the scan gets to them. Every scope is taken as the global network.
#include "platform/NetworkEnumeration.h"
#include "platform/discovery/DiscoverySources.h"
#include "platform/discovery/GivenServers.h"
#include "platform/discovery/LearnedAddresses.h"
#include "platform/discovery/NeighbourhoodRecords.h"
#include "platform/posix/smb/NetContainer.h"
#include "platform/posix/smb/SmbSession.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace platform {

class SmbNetworkEnumeration final : public NetworkEnumeration {
public:
    // `learned` is where the addresses that discovery learns go for the host lookup.
    SmbNetworkEnumeration(std::shared_ptr<SmbSession> session, std::unique_ptr<DiscoverySources> discovery,
                          std::shared_ptr<LearnedAddresses> learned);

    std::uint32_t openEnum(std::uint32_t scope, std::uint32_t type, std::uint32_t usage, const NetResource* container,
                           std::unique_ptr<ResourceEnumeration>& enumeration) override;

private:
    // The records of a WS-Discovery or DNS-SD provider or group.
    std::uint32_t discoveredRecords(const NetContainer& target, std::vector<ResourceRecord>& records);
    // One step of the look-ahead that fills the discovery window: the next hosts of the
    // browse list in the order the scan gets to them, then the hosts discovered so far,
    // probed together; once all are visited, the share lists under way carried on.
    // Says whether there may be more to do at once.
    bool visitAhead(std::chrono::steady_clock::time_point until, const DiscoveryResults& soFar);

    std::shared_ptr<SmbSession> session_;
    std::unique_ptr<DiscoverySources> discovery_;
    std::shared_ptr<LearnedAddresses> learned_;
    GivenServers given_;
    // The servers the browse list gave in this walk, in order, and the next to visit
    // ahead.
    std::vector<std::string> browsed_;
    std::size_t nextAhead_ = 0;
    // The addresses of discovered hosts visited ahead in this walk.
    std::set<std::uint32_t> discoveredAhead_;
    // Hosts taken up for the look-ahead and not yet probed.
    std::vector<SmbSession::HostAhead> toVisitAhead_;
    NeighbourhoodRecords neighbourhood_;
};

} // namespace platform
