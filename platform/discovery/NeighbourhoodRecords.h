#pragma once
// The WNet records of the discovery sources: the root's provider containers, the
// WS-Discovery provider's workgroups and domains, DNS-SD's one domain `local`, and
// their servers as \\NAME records of display type server. Shared by the Linux and
// Windows adapters.
#include "platform/ResourceBuffer.h"
#include "platform/discovery/DiscoverySources.h"
#include "platform/discovery/GivenServers.h"
#include "platform/discovery/LearnedAddresses.h"

#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr std::string_view WSD_PROVIDER_NAME = "WS-Discovery";
inline constexpr std::string_view DNSSD_PROVIDER_NAME = "DNS-SD";
// The one container below the DNS-SD provider: multicast DNS names end in .local.
inline constexpr std::string_view DNSSD_DOMAIN_NAME = "local";

// The provider container named `provider`.
ResourceRecord sourceProviderRecord(std::string_view provider);

// What one walk has given of the discovery sources. Each source's servers are passed
// through the walk's GivenServers when its provider is opened, so a server that an
// earlier source gave (by name or by address) is left out, and the addresses are
// taught to the host lookup.
class NeighbourhoodRecords {
public:
    // The workgroups and domains that the WS-Discovery servers not given before
    // report, each once (ignoring case), in order of answer.
    std::vector<ResourceRecord> wsDiscoveryGroups(const DiscoveryResults& results, GivenServers& given,
                                                  LearnedAddresses& learned);
    // The servers of one of those groups.
    std::vector<ResourceRecord> wsDiscoveryServers(std::string_view group) const;
    // The domain `local`, when DNS-SD gave servers not given before; none otherwise.
    std::vector<ResourceRecord> dnsSdDomains(const DiscoveryResults& results, GivenServers& given,
                                             LearnedAddresses& learned);
    std::vector<ResourceRecord> dnsSdServers() const;

private:
    std::vector<DiscoveredHost> wsd_;
    std::vector<DiscoveredHost> dnsSd_;
};

} // namespace platform
