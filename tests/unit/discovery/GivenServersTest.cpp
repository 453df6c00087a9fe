/*
 * Checks the two memories used while servers are gathered: one tells whether a host is new, by
 * name or by address, and the other finds an address by name.
 */
#include "platform/discovery/GivenServers.h"
#include "platform/discovery/LearnedAddresses.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

TEST(GivenServers, GivesEachHostOncePerWalk) {
    GivenServers given;
    const struct {
        const char* name;
        std::optional<Ipv4Address> address;
        bool given;
    } walk[] = {
        {"PC1", std::nullopt, true},                   // the browse list: names only
        {"pc1", Ipv4Address{198, 18, 0, 11}, false},    // the same name from WS-Discovery
        {"NAS2", Ipv4Address{198, 18, 1, 22}, true},
        {"nas2-alias", Ipv4Address{198, 18, 1, 22}, false}, // another name, the same address
        {"BOTH3", Ipv4Address{198, 18, 1, 23}, true},
        {"both3", Ipv4Address{198, 18, 1, 99}, false},  // DNS-SD, another address, same name
        {"PC2", std::nullopt, true},
        {"PC2", std::nullopt, false},
    };
    // The steps depend on each other, since each answer follows from the names and addresses given
    // before it.
    for (const auto& step : walk) EXPECT_EQ(given.give(step.name, step.address), step.given) << step.name;
    given.clear();
    // Both the name and the address were taken during the walk, so this passes only if clear()
    // forgets the two of them.
    EXPECT_TRUE(given.give("pc1", Ipv4Address{198, 18, 1, 22}));
}

TEST(LearnedAddresses, KnowsNamesWithoutCaseFirstAddressKept) {
    LearnedAddresses learned;
    learned.learn("nas2", {10, 0, 0, 2});
    learned.learn("NAS2", {10, 0, 0, 3});
    EXPECT_EQ(learned.addressOf("Nas2"), (Ipv4Address{10, 0, 0, 2}));
    // The whole name has to match; the beginning of a known one is not enough.
    EXPECT_FALSE(learned.addressOf("nas"));
    learned.clear();
    EXPECT_FALSE(learned.addressOf("nas2"));
}

} // namespace
