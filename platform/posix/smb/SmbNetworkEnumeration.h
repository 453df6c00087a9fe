#pragma once
// The network neighbourhood: the root holds one provider per source (the NetBIOS browse
// list, WS-Discovery, DNS-SD), each provider its workgroups or domains, each of those
// its servers, and each server its shares over libsmbclient. Browse lists are read over
// SMB1 (servers serve them over nothing else), shares over the best protocol the server
// offers. Opening the root begins a walk: the discovery sources are asked then and
// collected when the walk reaches them, and a server that an earlier source of the walk
// gave is not given again. The servers the walk finds are visited ahead (LookAhead),
// those of the browse list first, in the order the scan gets to them. Every scope is
// taken as the global network.
#include "platform/NetworkEnumeration.h"
#include "platform/discovery/DiscoverySources.h"
#include "platform/discovery/GivenServers.h"
#include "platform/discovery/LearnedAddresses.h"
#include "platform/discovery/NeighbourhoodRecords.h"
#include "platform/posix/lookup/NameLookups.h"
#include "platform/posix/smb/LookAhead.h"
#include "platform/posix/smb/NetContainer.h"
#include "platform/posix/smb/SmbSession.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

class SmbNetworkEnumeration final : public NetworkEnumeration {
public:
    // `learned` is where the addresses that discovery learns go for the host lookup;
    // `names` the walk's name lookups, which the scan's host lookups share (null: ones
    // of its own, on the session's loop).
    SmbNetworkEnumeration(std::shared_ptr<SmbSession> session, std::unique_ptr<DiscoverySources> discovery,
                          std::shared_ptr<LearnedAddresses> learned, std::shared_ptr<NameLookups> names = nullptr);

    std::uint32_t openEnum(std::uint32_t scope, std::uint32_t type, std::uint32_t usage, const NetResource* container,
                           std::unique_ptr<ResourceEnumeration>& enumeration) override;

private:
    // The records of a WS-Discovery or DNS-SD provider or group.
    std::uint32_t discoveredRecords(const NetContainer& target, std::vector<ResourceRecord>& records);
    // Hands the hosts discovered so far to the look-ahead.
    void discoveredAhead(const DiscoveryResults& soFar);
    // libsmbclient's browse calls hold the thread until they end: the loop has a turn
    // first (discovery's answers are read, lookups, probes and share lists move on) and
    // the hosts discovered by then go to the look-ahead, whose connections then come up
    // while the browse list is read. The browse context's connections go first.
    void aheadOfBrowsing();

    std::shared_ptr<SmbSession> session_;
    std::unique_ptr<DiscoverySources> discovery_;
    std::shared_ptr<LearnedAddresses> learned_;
    GivenServers given_;
    LookAhead lookAhead_;
    NeighbourhoodRecords neighbourhood_;
};

} // namespace platform
