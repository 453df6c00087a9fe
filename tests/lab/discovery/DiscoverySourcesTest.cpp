// The discovery sources against the lab's servers announced by wsdd and avahi-daemon.
#include "platform/discovery/HostNames.h"
#include "platform/posix/discovery/AvahiSource.h"
#include "platform/posix/discovery/PosixDiscoverySources.h"
#include "platform/posix/lookup/PosixHostLookup.h"
#include "tests/lab/discovery/AnnouncedHosts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <thread>

using namespace platform;

namespace {

// Names compare without case: wsdd lower-cases a domain member's name.
void expectSameHosts(std::vector<DiscoveredHost> found, std::vector<DiscoveredHost> expected, bool groups) {
    const auto byName = [](const DiscoveredHost& a, const DiscoveredHost& b) { return hostNameKey(a.name) < hostNameKey(b.name); };
    std::sort(found.begin(), found.end(), byName);
    std::sort(expected.begin(), expected.end(), byName);
    ASSERT_EQ(found.size(), expected.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        EXPECT_TRUE(sameHostName(found[i].name, expected[i].name)) << found[i].name << " / " << expected[i].name;
        EXPECT_EQ(found[i].address, expected[i].address) << expected[i].name;
        if (!groups) continue;
        EXPECT_EQ(found[i].groupKind, expected[i].groupKind) << expected[i].name;
        EXPECT_EQ(found[i].group, expected[i].group) << expected[i].name;
    }
}

// `lab exec --desktop` runs the tests on the client's D-Bus system bus, where an Avahi
// daemon runs; plain `lab exec` on none. (libdbus reads the bus address
// once per process, so each way is a run of its own.)
bool onDesktop() {
    const char* bus = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    return bus && std::string_view(bus).find("/nonexistent/") == std::string_view::npos;
}

std::vector<DiscoveredHost> announcedBy(bool AnnouncedHost::*by) {
    std::vector<DiscoveredHost> out;
    for (const AnnouncedHost& h : announcedHosts())
        if (h.*by) out.push_back(h.host);
    return out;
}

TEST(DiscoverySources, EachSourceFindsItsHosts) {
    const std::vector<DiscoveredHost> wsd = announcedBy(&AnnouncedHost::wsdd);
    const std::vector<DiscoveredHost> dnsSd = announcedBy(&AnnouncedHost::avahi);
    const std::unique_ptr<DiscoverySources> sources = makePosixDiscoverySources();
    sources->start();
    const DiscoveryResults& results = sources->results({});
    expectSameHosts(results.wsDiscovery, wsd, true);
    expectSameHosts(results.dnsSd, dnsSd, false);
    // Asked again, the same results at once, with nothing new on the wire.
    EXPECT_EQ(&sources->results({}), &results);
    EXPECT_EQ(sources->results({}).wsDiscovery.size(), wsd.size());
}

TEST(DiscoverySources, AWalkHeldUpBeforeOrDuringTheWindowLosesNoHost) {
    using Clock = std::chrono::steady_clock;
    const std::vector<DiscoveredHost> wsd = announcedBy(&AnnouncedHost::wsdd);
    const std::vector<DiscoveredHost> dnsSd = announcedBy(&AnnouncedHost::avahi);
    struct Case {
        const char* name;
        std::chrono::milliseconds heldBefore; // the walk's own work before it needs the results
        DiscoveryMeanwhile work;
        DiscoveryWindow window = {};
    };
    const std::vector<Case> cases = {
        {"the walk gets to the sources after the window has closed", std::chrono::milliseconds(1500),
         [](Clock::time_point, const DiscoveryResults&) { return false; }},
        {"every step takes all the time it is given", std::chrono::milliseconds(0),
         [](Clock::time_point until, const DiscoveryResults&) {
             std::this_thread::sleep_until(until);
             return true;
         }},
        {"the first step holds the thread past the window", std::chrono::milliseconds(0),
         [first = true](Clock::time_point, const DiscoveryResults&) mutable {
             if (first) std::this_thread::sleep_for(std::chrono::milliseconds(1500));
             first = false;
             return false;
         }},
        // Each step the time of a share list from a server that has to start its RPC
        // service first: WS-Discovery's metadata Gets are under way across steps.
        {"every step takes most of a second, in a longer window", std::chrono::milliseconds(0),
         [](Clock::time_point, const DiscoveryResults&) {
             std::this_thread::sleep_for(std::chrono::milliseconds(700));
             return true;
         },
         {std::chrono::seconds(4), std::chrono::milliseconds(200)}},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<DiscoverySources> sources = makePosixDiscoverySources(c.window);
        sources->start();
        std::this_thread::sleep_for(c.heldBefore);
        std::size_t soFar = 0;
        const DiscoveryResults& results = sources->results([&](Clock::time_point until, const DiscoveryResults& found) {
            soFar = std::max(soFar, found.wsDiscovery.size() + found.dnsSd.size());
            return c.work(until, found);
        });
        SCOPED_TRACE(c.name);
        expectSameHosts(results.wsDiscovery, wsd, true);
        expectSameHosts(results.dnsSd, dnsSd, false);
        EXPECT_LE(soFar, wsd.size() + dnsSd.size());
    }
}

TEST(DiscoverySources, TheWalksOtherWaitsServeThemBeforeTheirWindowIsWaitedFor) {
    // The walk waits on the loop for work of its own (a browse master's answer), and
    // between those waits holds the thread in calls that do not run the loop: the
    // sources' answers, their follow-up exchanges included, are all in before the walk
    // asks for the results.
    auto loop = std::make_shared<PollLoop>();
    const std::unique_ptr<DiscoverySources> sources = makePosixDiscoverySources({}, loop);
    sources->start();
    for (int wait = 0; wait < 4; ++wait) {
        const DiscoveryClock::time_point until = DiscoveryClock::now() + std::chrono::milliseconds(200);
        loop->run({}, until, until);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    expectSameHosts(sources->soFar().wsDiscovery, announcedBy(&AnnouncedHost::wsdd), true);
    expectSameHosts(sources->soFar().dnsSd, announcedBy(&AnnouncedHost::avahi), false);
    const DiscoveryResults& results = sources->results({});
    expectSameHosts(results.wsDiscovery, announcedBy(&AnnouncedHost::wsdd), true);
    expectSameHosts(results.dnsSd, announcedBy(&AnnouncedHost::avahi), false);
}

TEST(DiscoverySources, AWalkAsksAgain) {
    const std::unique_ptr<DiscoverySources> sources = makePosixDiscoverySources();
    for (int walk = 0; walk < 2; ++walk) {
        sources->start();
        EXPECT_FALSE(sources->results({}).wsDiscovery.empty()) << "walk " << walk;
        EXPECT_FALSE(sources->results({}).dnsSd.empty()) << "walk " << walk;
    }
}

TEST(AvahiSource, FindsTheHostsThroughTheDaemonOrIsAbsent) {
    const std::unique_ptr<AvahiSource> avahi = AvahiSource::start();
    ASSERT_EQ(static_cast<bool>(avahi), onDesktop());
    if (!avahi) return;
    PollClient* clients[] = {avahi.get()};
    const DiscoveryClock::time_point now = DiscoveryClock::now();
    runPollLoop(clients, now + std::chrono::seconds(1), now + std::chrono::milliseconds(1200));
    expectSameHosts(avahi->hosts(), announcedBy(&AnnouncedHost::avahi), false);
}

TEST(HostLookup, NamesOfDiscoveredHostsResolve) {
    // What a walk learned: every host that WS-Discovery or DNS-SD gave.
    auto learned = std::make_shared<LearnedAddresses>();
    const std::unique_ptr<DiscoverySources> sources = makePosixDiscoverySources();
    sources->start();
    for (const auto* found : {&sources->results({}).wsDiscovery, &sources->results({}).dnsSd})
        for (const DiscoveredHost& host : *found) learned->learn(host.name, host.address);
    PosixHostLookup afterWalk(learned);
    PosixHostLookup beforeAnyWalk;
    for (const AnnouncedHost& h : announcedHosts()) {
        EXPECT_EQ(afterWalk.lookup(h.host.name.c_str()), std::vector<Ipv4Address>{h.host.address}) << h.host.name;
        // Without the walk, only a host that answers mDNS for NAME.local or a NetBIOS name
        // query is found (the lab has no DNS).
        const std::vector<Ipv4Address> expected =
            h.avahi || h.netbios ? std::vector<Ipv4Address>{h.host.address} : std::vector<Ipv4Address>{};
        EXPECT_EQ(beforeAnyWalk.lookup(h.host.name.c_str()), expected) << h.host.name;
    }
    EXPECT_TRUE(beforeAnyWalk.lookup("nobody-here").empty());
}

} // namespace
