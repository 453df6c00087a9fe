/*
 * Runs one table of addresses through both forms of the subnet filter: onOwnSubnet, which answers
 * for a single address, and onOwnSubnets, which keeps or drops hosts in a list. Sharing the table
 * makes any disagreement between the two show up as a failure.
 */
#include "platform/discovery/OwnSubnets.h"

#include <gtest/gtest.h>

#include <vector>

using namespace platform;

TEST(OwnSubnets, AnnouncedAddressesAreTakenFromTheClientsSubnetsOnly) {
    const std::vector<Ipv4Subnet> subnets = {{{198, 18, 0, 2}, {255, 255, 255, 0}},
                                             {{10, 1, 2, 3}, {255, 255, 0, 0}}};
    const struct {
        Ipv4Address address;
        bool taken;
    } cases[] = {
        {{198, 18, 0, 12}, true},
        {{198, 18, 1, 12}, false},   // the next subnet: routed, not a neighbour
        {{10, 1, 200, 7}, true},
        {{10, 2, 0, 7}, false},
        {{127, 0, 0, 1}, false},     // the client itself
        {{0, 0, 0, 0}, false},
        {{224, 0, 0, 251}, false},
        {{255, 255, 255, 255}, false},
        {{8, 8, 8, 8}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(onOwnSubnet(c.address, subnets), c.taken)
            << int(c.address[0]) << "." << int(c.address[1]) << "." << int(c.address[2]) << "." << int(c.address[3]);
        const std::vector<DiscoveredHost> kept = onOwnSubnets({{"HOST", HostGroupKind::Workgroup, "", c.address}}, subnets);
        EXPECT_EQ(kept.size(), c.taken ? 1U : 0U);
    }
    // A client without a usable interface takes nothing.
    EXPECT_FALSE(onOwnSubnet({198, 18, 0, 12}, {}));
}
