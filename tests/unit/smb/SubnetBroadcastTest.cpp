/*
 * Checks the addresses a broadcast would go to, given a list of network interfaces. Each table row
 * builds its interfaces with one helper, passes them to subnetBroadcasts and has the result
 * flattened into one string by another, so a single comparison covers the addresses, their order
 * and their number. The rows fall into three groups: netmask arithmetic, interfaces that yield
 * nothing, and lists whose results must merge or keep their order.
 */
#include "platform/posix/interfaces/SubnetBroadcast.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using platform::InterfaceAddress;
using platform::Ipv4Address;

namespace {

// The usual flags of an Ethernet interface that is up.
InterfaceAddress ethernet(Ipv4Address address, Ipv4Address netmask) {
    // The initializer is positional, so the flags here depend on the field order of
    // InterfaceAddress.
    return InterfaceAddress{address, netmask, true, false, false, true};
}

// An empty list gives an empty string, which is how the rows say that no target is expected.
std::string text(const std::vector<Ipv4Address>& addresses) {
    std::string out;
    for (const Ipv4Address& a : addresses) {
        if (!out.empty()) out += ' ';
        out += std::to_string(a[0]) + '.' + std::to_string(a[1]) + '.' + std::to_string(a[2]) + '.' + std::to_string(a[3]);
    }
    return out;
}

TEST(SubnetBroadcast, ComesFromAddressAndNetmask) {
    InterfaceAddress down = ethernet({198, 18, 1, 5}, {255, 255, 255, 0});
    down.up = false;
    InterfaceAddress loopback = ethernet({127, 0, 0, 1}, {255, 0, 0, 0});
    loopback.loopback = true;
    loopback.canBroadcast = false;
    InterfaceAddress pointToPoint = ethernet({198, 18, 2, 5}, {255, 255, 255, 0});
    // Both flags are set, as on a real link; the noBroadcast interface below shows that a missing
    // canBroadcast alone is enough to leave an interface out.
    pointToPoint.pointToPoint = true;
    pointToPoint.canBroadcast = false;
    InterfaceAddress noBroadcast = ethernet({198, 18, 3, 5}, {255, 255, 255, 0}); // a tun device, say
    noBroadcast.canBroadcast = false;

    struct Case {
        const char* what;
        std::vector<InterfaceAddress> interfaces;
        std::string targets;
    };
    // A target is the address with its host bits set. For the /20, the mask byte 240 leaves four
    // host bits in the third byte, so 33 becomes 32 + 15 = 47 and the last byte 255.
    const std::vector<Case> cases = {
        {"a /24", {ethernet({198, 18, 0, 2}, {255, 255, 255, 0})}, "198.18.0.255"},
        {"a /16", {ethernet({198, 18, 0, 2}, {255, 255, 0, 0})}, "198.18.255.255"},
        {"a /8", {ethernet({10, 1, 2, 3}, {255, 0, 0, 0})}, "10.255.255.255"},
        {"a /20, host bits across a byte", {ethernet({172, 16, 33, 7}, {255, 255, 240, 0})}, "172.16.47.255"},
        {"a /30", {ethernet({198, 18, 0, 5}, {255, 255, 255, 252})}, "198.18.0.7"},
        {"the address is the broadcast address's neighbour", {ethernet({198, 18, 0, 254}, {255, 255, 255, 0})},
         "198.18.0.255"},
        {"a /31 has no broadcast address", {ethernet({198, 18, 0, 4}, {255, 255, 255, 254})}, ""},
        {"a /32 has no neighbours", {ethernet({198, 18, 0, 4}, {255, 255, 255, 255})}, ""},
        {"down", {down}, ""},
        {"loopback", {loopback}, ""},
        {"point-to-point", {pointToPoint}, ""},
        {"a link without broadcasts", {noBroadcast}, ""},
        {"several interfaces, in their order",
         {loopback, ethernet({198, 18, 0, 2}, {255, 255, 255, 0}), down,
          ethernet({192, 168, 7, 20}, {255, 255, 252, 0}), pointToPoint},
         "198.18.0.255 192.168.7.255"},
        {"two addresses on one subnet, or two interfaces on it: one target",
         {ethernet({198, 18, 0, 2}, {255, 255, 255, 0}), ethernet({198, 18, 0, 3}, {255, 255, 255, 0}),
          ethernet({198, 18, 0, 200}, {255, 255, 255, 0})},
         "198.18.0.255"},
        {"overlapping subnets with one broadcast address: one target",
         {ethernet({198, 18, 0, 130}, {255, 255, 255, 128}), ethernet({198, 18, 0, 2}, {255, 255, 255, 0})},
         "198.18.0.255"},
        {"no interfaces", {}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(text(platform::subnetBroadcasts(c.interfaces)), c.targets) << c.what;
}

} // namespace
