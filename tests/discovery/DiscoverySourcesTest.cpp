// The discovery sources against the fixture's servers (tests/discovery/fixture).
#include "platform/discovery/HostNames.h"
#include "platform/posix/discovery/PosixDiscoverySources.h"
#include "tests/discovery/FixtureHosts.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace platform;

namespace {

// Names compare without case: wsdd lower-cases a domain member's name.
void expectSameHosts(std::vector<DiscoveredHost> found, std::vector<DiscoveredHost> expected, bool groups) {
    // Sorting both copies by the same key makes the order in which hosts were found irrelevant, so
    // equal indexes below can be compared.
    const auto byName = [](const DiscoveredHost& a, const DiscoveredHost& b) { return hostNameKey(a.name) < hostNameKey(b.name); };
    std::sort(found.begin(), found.end(), byName);
    std::sort(expected.begin(), expected.end(), byName);
    // A size mismatch returns from this helper at once, so the loop cannot index past the shorter
    // list. The calling test still goes on to its next statement.
    ASSERT_EQ(found.size(), expected.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        EXPECT_TRUE(sameHostName(found[i].name, expected[i].name)) << found[i].name << " / " << expected[i].name;
        EXPECT_EQ(found[i].address, expected[i].address) << expected[i].name;
        // With groups false, only names and addresses are compared; the DNS-SD call uses this
        // because the fixture's groups are described as WS-Discovery reports them.
        if (!groups) continue;
        EXPECT_EQ(found[i].groupKind, expected[i].groupKind) << expected[i].name;
        EXPECT_EQ(found[i].group, expected[i].group) << expected[i].name;
    }
}

TEST(DiscoverySources, EachSourceFindsItsHosts) {
    std::vector<DiscoveredHost> wsd, dnsSd;
    // A host served by both daemons goes into both lists, and one with neither flag is expected
    // from no source.
    for (const FixtureHost& h : fixtureHosts()) {
        if (h.wsdd) wsd.push_back(h.host);
        if (h.avahi) dnsSd.push_back(h.host);
    }
    PosixDiscoverySources sources;
    sources.start();
    const DiscoveryResults& results = sources.results();
    expectSameHosts(results.wsDiscovery, wsd, true);
    expectSameHosts(results.dnsSd, dnsSd, false);
    // Asked again, the same results at once, with nothing new on the wire.
    EXPECT_EQ(&sources.results(), &results);
    EXPECT_EQ(sources.results().wsDiscovery.size(), wsd.size());
}

TEST(DiscoverySources, AWalkAsksAgain) {
    PosixDiscoverySources sources;
    // Both rounds use one object, so the second shows that start() can be called again after
    // results were read and still leads to hosts from both sources.
    for (int walk = 0; walk < 2; ++walk) {
        sources.start();
        EXPECT_FALSE(sources.results().wsDiscovery.empty()) << "walk " << walk;
        EXPECT_FALSE(sources.results().dnsSd.empty()) << "walk " << walk;
    }
}

} // namespace
