/*
 * Turns discovered hosts into the network, domain and server records of a resource enumeration.
 * wsDiscoveryGroups and dnsSdDomains each replace their own stored list, wsd_ or dnsSd_, with the
 * hosts not given before, and the two server methods read those lists, so they have to be called
 * afterwards. When both sources are passed the same `given`, a host found by both appears only
 * under the one asked first.
 */
#include "platform/discovery/NeighbourhoodRecords.h"

#include "platform/discovery/HostNames.h"

#include <algorithm>

namespace platform {
namespace {

ResourceRecord container(std::uint32_t displayType, std::string remoteName, std::string_view provider) {
    ResourceRecord record;
    record.scope = RESOURCE_GLOBALNET;
    record.type = RESOURCETYPE_ANY;
    record.displayType = displayType;
    // Servers are marked as containers too, since their shares are listed beneath them.
    record.usage = RESOURCEUSAGE_CONTAINER;
    record.remoteName = std::move(remoteName);
    record.provider = std::string(provider);
    return record;
}

ResourceRecord server(const DiscoveredHost& host, std::string_view provider) {
    // The literal is two backslashes, so the host `nas` becomes `\\nas`.
    return container(RESOURCEDISPLAYTYPE_SERVER, "\\\\" + host.name, provider);
}

std::vector<DiscoveredHost> fresh(const std::vector<DiscoveredHost>& hosts, GivenServers& given,
                                  LearnedAddresses& learned) {
    std::vector<DiscoveredHost> out;
    for (const DiscoveredHost& host : hosts) {
        // Learned even when `give` then refuses the host, so a server that an earlier source
        // listed can still get its address from this one.
        learned.learn(host.name, host.address);
        if (given.give(host.name, host.address)) out.push_back(host);
    }
    return out;
}

} // namespace

ResourceRecord sourceProviderRecord(std::string_view provider) {
    return container(RESOURCEDISPLAYTYPE_NETWORK, std::string(provider), provider);
}

std::vector<ResourceRecord> NeighbourhoodRecords::wsDiscoveryGroups(const DiscoveryResults& results,
                                                                     GivenServers& given, LearnedAddresses& learned) {
    wsd_ = fresh(results.wsDiscovery, given, learned);
    std::vector<ResourceRecord> records;
    std::vector<std::string> seen;
    // Only the fresh hosts count, so a group whose servers were all given earlier gets no record.
    // Groups `Home` and `HOME` give one record, spelled as the first host has it.
    for (const DiscoveredHost& host : wsd_) {
        const std::string key = hostNameKey(host.group);
        if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
        seen.push_back(key);
        records.push_back(container(RESOURCEDISPLAYTYPE_DOMAIN, host.group, WSD_PROVIDER_NAME));
    }
    return records;
}

std::vector<ResourceRecord> NeighbourhoodRecords::wsDiscoveryServers(std::string_view group) const {
    std::vector<ResourceRecord> records;
    // Compares groups with the same case folding as wsDiscoveryGroups, so the one spelling it
    // listed finds the hosts of the others.
    for (const DiscoveredHost& host : wsd_)
        if (sameHostName(host.group, group)) records.push_back(server(host, WSD_PROVIDER_NAME));
    return records;
}

std::vector<ResourceRecord> NeighbourhoodRecords::dnsSdDomains(const DiscoveryResults& results, GivenServers& given,
                                                                LearnedAddresses& learned) {
    dnsSd_ = fresh(results.dnsSd, given, learned);
    // Without a fresh host the domain is left out, so that it never opens on an empty list.
    if (dnsSd_.empty()) return {};
    return {container(RESOURCEDISPLAYTYPE_DOMAIN, std::string(DNSSD_DOMAIN_NAME), DNSSD_PROVIDER_NAME)};
}

std::vector<ResourceRecord> NeighbourhoodRecords::dnsSdServers() const {
    std::vector<ResourceRecord> records;
    records.reserve(dnsSd_.size());
    for (const DiscoveredHost& host : dnsSd_) records.push_back(server(host, DNSSD_PROVIDER_NAME));
    return records;
}

} // namespace platform
