/*
 * Checks how a host name becomes dotted address text through a lookup filled by hand. The lookup
 * records the names it was asked for, so the cases can tell a refused name from one that was not
 * found.
 */
#include "net/Unit3.h"
#include "tests/fakes/FakeServices.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(HostToIP, FormatsTheFirstAddressOrLeavesTheOutputAlone) {
    fakes::FakeHostLookup hosts;
    hosts.hosts["PC1"] = {{10, 0, 0, 1}};
    hosts.hosts["MULTI"] = {{192, 168, 0, 5}, {10, 9, 8, 7}};
    hosts.hosts["EDGE"] = {{255, 0, 200, 9}};
    hosts.hosts[""] = {{127, 0, 0, 1}};
    // A host that is known but has no address must fail like an unknown one.
    hosts.hosts["NOADDR"] = {};
    const struct {
        std::string name;
        bool ok;
        std::string address;
    } cases[] = {
        {"PC1", true, "10.0.0.1"},         {"MULTI", true, "192.168.0.5"}, {"EDGE", true, "255.0.200.9"},
        {"", true, "127.0.0.1"},           {"UNKNOWN", false, "untouched"}, {"NOADDR", false, "untouched"},
    };
    for (const auto& c : cases) {
        // The marker shows that a failed call does not write to the output.
        std::string address = "untouched";
        EXPECT_EQ(HostToIP(hosts, c.name, address), c.ok) << c.name;
        EXPECT_EQ(address, c.address) << c.name;
    }
}

TEST(HostToIP, PassesNamesUpTo255CharactersWholeAndRefusesLongerOnes) {
    fakes::FakeHostLookup hosts;
    const std::string longest(255, 'a');
    hosts.hosts[longest] = {{1, 2, 3, 4}};
    // This host is what a 256-character name would hit if it were cut, so the refusal below cannot
    // pass by a mere missing entry.
    hosts.hosts[std::string(255, 'b')] = {{5, 6, 7, 8}};
    std::string address = "untouched";
    EXPECT_TRUE(HostToIP(hosts, longest, address));
    EXPECT_EQ(address, "1.2.3.4");
    ASSERT_EQ(hosts.asked.size(), 1u);
    EXPECT_EQ(hosts.asked[0], longest);

    // Cut to 255 it would name another host; it is not looked up at all.
    address = "untouched";
    EXPECT_FALSE(HostToIP(hosts, std::string(256, 'b'), address));
    EXPECT_EQ(address, "untouched");
    EXPECT_EQ(hosts.asked.size(), 1u);
}

TEST(HostToIP, NamesGoToTheLookupUnchanged) {
    fakes::FakeHostLookup hosts;
    std::string address;
    HostToIP(hosts, " Pc1\\x ", address);
    ASSERT_EQ(hosts.asked.size(), 1u);
    EXPECT_EQ(hosts.asked[0], " Pc1\\x ");
}

} // namespace
