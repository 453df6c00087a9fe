/*
 * Checks, with a counting probe and made-up time points, that a host's verdict, even a negative
 * one, is reused until its age reaches the limit and is then probed for afresh.
 */
#include "platform/posix/smb/HostReachability.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <map>

namespace {

using namespace std::chrono_literals;

in_addr address(const char* text) {
    in_addr a{};
    inet_pton(AF_INET, text, &a);
    return a;
}

TEST(HostReachability, ProbesEachHostOnceWhileItsVerdictLasts) {
    std::map<std::uint32_t, int> probes;
    bool alive = false;
    platform::HostReachability hosts(
        [&](in_addr a) {
            ++probes[a.s_addr];
            return alive;
        },
        60s);
    const platform::HostReachability::Clock::time_point t0{};
    const in_addr dead = address("198.18.0.99");

    EXPECT_FALSE(hosts.reachable(dead, t0));
    // From here a new probe would say true, so false at 59 s can only be the remembered verdict.
    alive = true;
    EXPECT_FALSE(hosts.reachable(dead, t0 + 59s)) << "the verdict is remembered";
    EXPECT_EQ(probes[dead.s_addr], 1);
    EXPECT_TRUE(hosts.reachable(dead, t0 + 60s)) << "and asked again once it is old";
    EXPECT_EQ(probes[dead.s_addr], 2);

    // Verdicts are held per address: this one needs its own first probe.
    const in_addr other = address("198.18.0.11");
    EXPECT_TRUE(hosts.reachable(other, t0 + 60s));
    EXPECT_EQ(probes[other.s_addr], 1);
}

} // namespace
