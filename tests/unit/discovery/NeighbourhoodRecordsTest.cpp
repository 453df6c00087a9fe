/*
 * Checks how discovery results become the records of a network listing. The sources share one
 * GivenServers, so each shows only hosts that no earlier one gave, and one LearnedAddresses, which
 * collects addresses for later lookups. The order matters: wsDiscoveryGroups and dnsSdDomains take
 * in the results, and the calls for servers then list what those two kept.
 */
#include "platform/discovery/NeighbourhoodRecords.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

std::vector<std::string> names(const std::vector<ResourceRecord>& records) {
    std::vector<std::string> out;
    out.reserve(records.size());
    for (const ResourceRecord& r : records) out.push_back(r.remoteName.value_or("<none>"));
    return out;
}

TEST(NeighbourhoodRecords, EachSourceGivesOnlyWhatNoEarlierSourceGave) {
    // The first list is from WS-Discovery, the second from DNS-SD. They overlap on purpose: BOTH3
    // repeats a name in other case, and wsd1-alias repeats the address of WSD1.
    const DiscoveryResults results{
        {{"PC1", HostGroupKind::Workgroup, "LAB", {198, 18, 0, 11}},
         {"WSD1", HostGroupKind::Workgroup, "MODERN", {198, 18, 1, 21}},
         {"both3", HostGroupKind::Domain, "CORP", {198, 18, 1, 23}},
         {"WSD4", HostGroupKind::Workgroup, "modern", {198, 18, 1, 24}}},
        {{"BOTH3", HostGroupKind::Workgroup, "", {198, 18, 1, 23}},
         {"nas2", HostGroupKind::Workgroup, "", {198, 18, 1, 22}},
         {"wsd1-alias", HostGroupKind::Workgroup, "", {198, 18, 1, 21}}}};
    GivenServers given;
    LearnedAddresses learned;
    given.give("PC1", std::nullopt); // the browse list gave it first

    NeighbourhoodRecords records;
    const std::vector<ResourceRecord> groups = records.wsDiscoveryGroups(results, given, learned);
    // LAB had only PC1; MODERN and modern are one group.
    EXPECT_EQ(names(groups), (std::vector<std::string>{"MODERN", "CORP"}));
    for (const ResourceRecord& group : groups) {
        EXPECT_EQ(group.displayType, RESOURCEDISPLAYTYPE_DOMAIN);
        EXPECT_EQ(group.provider, std::string(WSD_PROVIDER_NAME));
    }
    // The group is found without regard to case and holds the servers of both spellings.
    EXPECT_EQ(names(records.wsDiscoveryServers("modern")), (std::vector<std::string>{"\\\\WSD1", "\\\\WSD4"}));
    EXPECT_EQ(names(records.wsDiscoveryServers("CORP")), (std::vector<std::string>{"\\\\both3"}));
    EXPECT_TRUE(records.wsDiscoveryServers("LAB").empty());

    // Runs after the WS-Discovery calls, so BOTH3 and wsd1-alias are already taken and only nas2
    // is left for "local".
    EXPECT_EQ(names(records.dnsSdDomains(results, given, learned)), (std::vector<std::string>{"local"}));
    const std::vector<ResourceRecord> servers = records.dnsSdServers();
    EXPECT_EQ(names(servers), (std::vector<std::string>{"\\\\nas2"}));
    EXPECT_EQ(servers[0].displayType, RESOURCEDISPLAYTYPE_SERVER);
    EXPECT_EQ(servers[0].provider, std::string(DNSSD_PROVIDER_NAME));

    // Every address serves the lookup, also those of hosts an earlier source gave.
    EXPECT_EQ(learned.addressOf("pc1"), (Ipv4Address{198, 18, 0, 11}));
    EXPECT_EQ(learned.addressOf("nas2"), (Ipv4Address{198, 18, 1, 22}));
}

TEST(NeighbourhoodRecords, ASourceWithNothingNewHasNoContainers) {
    GivenServers given;
    LearnedAddresses learned;
    // Given by name only, so NAS2 below is recognised by its name, case ignored, although its
    // address is new.
    given.give("nas2", std::nullopt);
    NeighbourhoodRecords records;
    const DiscoveryResults results{{}, {{"NAS2", HostGroupKind::Workgroup, "", {10, 0, 0, 2}}}};
    EXPECT_TRUE(records.wsDiscoveryGroups(results, given, learned).empty());
    EXPECT_TRUE(records.dnsSdDomains(results, given, learned).empty());
    EXPECT_TRUE(records.dnsSdServers().empty());
    // The record for the source itself is made from the provider name alone and does not depend on
    // any results.
    EXPECT_EQ(sourceProviderRecord(DNSSD_PROVIDER_NAME).displayType, RESOURCEDISPLAYTYPE_NETWORK);
}

} // namespace
