/*
 * Checks wsdGetAllowed, which decides from the target, the sender of the answer and the client's
 * subnets whether a metadata request may go out. The table pairs permitted targets with ones that
 * fail on the sender, the port or the kind of address; a subnet that matches everything and an
 * empty list then cover the two extremes.
 */
#include "platform/discovery/WsdGetTarget.h"

#include <gtest/gtest.h>

#include <vector>

using namespace platform;

TEST(WsdGetTarget, GoesOnlyToTheRespondersOwnAddressInTheClientsSubnetsOnWsdPorts) {
    const std::vector<Ipv4Subnet> subnets = {{{198, 18, 0, 10}, {255, 255, 255, 0}},
                                             {{198, 19, 4, 1}, {255, 255, 252, 0}}};
    const Ipv4Address responder{198, 18, 0, 21};
    const struct {
        const char* attack;
        HttpTarget target;
        Ipv4Address from;
        bool allowed;
    } cases[] = {
        {"a device's own address, WSD port", {responder, 5357, "/x"}, responder, true},
        {"a device's own address, port 80", {responder, 80, "/x"}, responder, true},
        {"a host of the second subnet", {{198, 19, 7, 200}, 5357, "/x"}, {198, 19, 7, 200}, true},
        {"another LAN host", {{198, 18, 0, 22}, 5357, "/x"}, responder, false},
        {"the client's SMB port", {responder, 445, "/x"}, responder, false},
        {"any other port", {responder, 8080, "/x"}, responder, false},
        {"HTTPS's WSD port", {responder, 5358, "/x"}, responder, false},
        {"a host beyond the client's subnets", {{198, 18, 1, 21}, 5357, "/x"}, {198, 18, 1, 21}, false},
        {"just past the wider subnet", {{198, 19, 8, 1}, 5357, "/x"}, {198, 19, 8, 1}, false},
        {"loopback, forged as the sender", {{127, 0, 0, 1}, 5357, "/x"}, {127, 0, 0, 1}, false},
        {"loopback, named by a LAN host", {{127, 0, 0, 1}, 5357, "/x"}, responder, false},
        {"0.0.0.0, which reaches the client", {{0, 0, 0, 0}, 5357, "/x"}, {0, 0, 0, 0}, false},
        {"a multicast group", {{239, 255, 255, 250}, 5357, "/x"}, {239, 255, 255, 250}, false},
        {"the broadcast address", {{255, 255, 255, 255}, 80, "/x"}, {255, 255, 255, 255}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(wsdGetAllowed(c.target, c.from, subnets), c.allowed) << c.attack;

    // A subnet wide enough to hold them still never lets loopback or multicast in;
    // with no subnet at all nothing is fetched.
    const std::vector<Ipv4Subnet> everything = {{{10, 0, 0, 1}, {0, 0, 0, 0}}};
    EXPECT_TRUE(wsdGetAllowed({responder, 5357, "/x"}, responder, everything));
    EXPECT_FALSE(wsdGetAllowed({{127, 0, 0, 1}, 5357, "/x"}, {127, 0, 0, 1}, everything));
    EXPECT_FALSE(wsdGetAllowed({{224, 0, 0, 251}, 80, "/x"}, {224, 0, 0, 251}, everything));
    EXPECT_FALSE(wsdGetAllowed({responder, 5357, "/x"}, responder, {}));
}
