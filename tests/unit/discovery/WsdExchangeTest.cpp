/*
 * Drives a WsdExchange by hand, with recorded messages in place of sockets. received() turns an
 * answer into a Reaction, which holds messages to multicast or fetches to make, and fetched()
 * takes the HTTP body that may add to hosts(). The exchange draws an id for each request it makes,
 * so the ids given to Search must stand in the order Probe, Resolve, Get, or the recorded answers
 * relate to nothing it sent. Most tests spoil one link of this chain, such as an id, the sender or
 * the subnet, and check that the exchange stops there.
 */
#include "platform/discovery/WsdExchange.h"

#include "platform/discovery/WsdMessages.h"
#include "tests/unit/discovery/Recorded.h"

#include <gtest/gtest.h>

#include <deque>

using namespace platform;

namespace {

const Ipv4Address kWsd1{198, 19, 7, 21};
const Ipv4Address kBoth3{198, 19, 7, 23};
// The client's own subnet, where the recorded answers came from.
const Ipv4Subnet kClientSubnet{{198, 19, 7, 10}, {255, 255, 255, 0}};

// Hands out the recorded ids in the order the exchange asks for them, then made-up ones.
class Ids {
public:
    explicit Ids(std::deque<std::string> ids) : ids_(std::move(ids)) {}
    std::string operator()() {
        // The counter is raised first, so the first made-up id ends in 1. No recorded answer
        // relates to such an id.
        if (ids_.empty()) return std::string("urn:uuid:made-up-").append(std::to_string(++made_));
        std::string id = ids_.front();
        ids_.pop_front();
        return id;
    }

private:
    std::deque<std::string> ids_;
    int made_ = 0;
};

struct Search {
    // The default subnet holds both recorded hosts, so a test passes its own subnets only when
    // they are what it checks.
    explicit Search(std::deque<std::string> ids, std::vector<Ipv4Subnet> subnets = {kClientSubnet})
        : exchange(testXmlParser(), Ids(std::move(ids)), std::move(subnets)) {}
    WsdExchange exchange;
};

TEST(WsdExchange, FollowsRecordedAnswersFromProbeToComputer) {
    Search search({recordedId("probe"), recordedId("wsd1-resolve"), recordedId("wsd1-get")});
    EXPECT_NE(search.exchange.probe().find(recordedId("probe")), std::string::npos);

    EXPECT_FALSE(search.exchange.resolving());
    WsdExchange::Reaction reaction = search.exchange.received(recorded("wsd1-probe-match.xml"), kWsd1);
    // The recorded ProbeMatch has an endpoint but no XAddrs, so a Resolve must ask for the
    // transport address before anything can be fetched.
    ASSERT_EQ(reaction.multicast.size(), 1u);
    EXPECT_TRUE(search.exchange.resolving()) << "the Resolve is under way";
    EXPECT_TRUE(reaction.fetches.empty());
    EXPECT_NE(reaction.multicast[0].find("urn:uuid:6f1a2b3c-0001-4000-8000-00000000a001"), std::string::npos);
    // wsdd sends each answer several times, with the same message id.
    reaction = search.exchange.received(recorded("wsd1-probe-match.xml"), kWsd1);
    // A second Resolve here would also draw the next id, the one meant for the Get, and the
    // recorded metadata answer would no longer match.
    EXPECT_TRUE(reaction.multicast.empty());

    reaction = search.exchange.received(recorded("wsd1-resolve-match.xml"), kWsd1);
    ASSERT_EQ(reaction.fetches.size(), 1u);
    const WsdFetch fetch = reaction.fetches[0];
    EXPECT_FALSE(search.exchange.resolving()) << "answered: the window need not wait for it";
    // The recorded ResolveMatch supplies the port and path; the request line below must carry the
    // same path.
    EXPECT_EQ(fetch.target, (HttpTarget{kWsd1, 5357, "/6f1a2b3c-0001-4000-8000-00000000a001"}));
    EXPECT_EQ(fetch.request.rfind("POST /6f1a2b3c-0001-4000-8000-00000000a001 HTTP/1.1\r\n", 0), 0u);
    EXPECT_TRUE(search.exchange.received(recorded("wsd1-resolve-match.xml"), kWsd1).fetches.empty());

    // Knowing where a device answers is not enough to list it: its name and group come with the
    // metadata.
    EXPECT_TRUE(search.exchange.hosts().empty());
    search.exchange.fetched(fetch, recordedBody("wsd1-get-response.http"));
    EXPECT_EQ(search.exchange.hosts(),
              (std::vector<DiscoveredHost>{{"WSD1", HostGroupKind::Workgroup, "MODERN", kWsd1}}));
    // The same computer through another answer is kept once.
    search.exchange.fetched(fetch, recordedBody("wsd1-get-response.http"));
    EXPECT_EQ(search.exchange.hosts().size(), 1u);
}

TEST(WsdExchange, TakesOnlyAnswersToItsOwnRequests) {
    // Another probe's id: the recorded ProbeMatch answers someone else.
    Search other({"urn:uuid:someone-else"});
    EXPECT_TRUE(other.exchange.received(recorded("wsd1-probe-match.xml"), kWsd1).multicast.empty());

    // A ResolveMatch for a Resolve this search never sent.
    Search search({recordedId("probe"), "urn:uuid:not-the-recorded-resolve"});
    // The first id fits, so the Resolve goes out. The second differs from the recorded one, so the
    // ResolveMatch below relates to no request of this search.
    ASSERT_EQ(search.exchange.received(recorded("wsd1-probe-match.xml"), kWsd1).multicast.size(), 1u);
    EXPECT_TRUE(search.exchange.received(recorded("wsd1-resolve-match.xml"), kWsd1).fetches.empty());
    EXPECT_TRUE(search.exchange.resolving()) << "still waiting for an answer to its own Resolve";

    // A metadata answer that relates to another request names no computer.
    Search fetching({recordedId("probe"), recordedId("both3-resolve"), "urn:uuid:not-the-recorded-get"});
    // The first two ids are the recorded ones, which brings the chain as far as a fetch; the wrong
    // Get id is then the one reason for hosts() to stay empty.
    fetching.exchange.received(recorded("both3-probe-match.xml"), kBoth3);
    const auto fetches = fetching.exchange.received(recorded("both3-resolve-match.xml"), kBoth3).fetches;
    ASSERT_EQ(fetches.size(), 1u);
    fetching.exchange.fetched(fetches[0], recordedBody("both3-get-response.http"));
    EXPECT_TRUE(fetching.exchange.hosts().empty());
}

TEST(WsdExchange, FollowsATransportAddressOnlyToTheHostThatGaveIt) {
    Search search({recordedId("probe"), recordedId("both3-resolve"), recordedId("both3-get")});
    search.exchange.received(recorded("both3-probe-match.xml"), kBoth3);
    // The same answer coming from another address: its XAddrs would send us elsewhere.
    EXPECT_TRUE(search.exchange.received(recorded("both3-resolve-match.xml"), kWsd1).fetches.empty());
    // The refused answer does not close the Resolve, which stays open as if nothing had come.
    EXPECT_TRUE(search.exchange.resolving());
}

TEST(WsdExchange, FetchesNothingFromAHostOutsideTheClientsSubnets) {
    Search search({recordedId("probe"), recordedId("both3-resolve")}, {Ipv4Subnet{{198, 18, 0, 10}, {255, 255, 255, 0}}});
    search.exchange.received(recorded("both3-probe-match.xml"), kBoth3);
    EXPECT_TRUE(search.exchange.received(recorded("both3-resolve-match.xml"), kBoth3).fetches.empty());
    EXPECT_TRUE(search.exchange.resolving());
}

TEST(WsdExchange, IgnoresWhatIsNotAnAnswer) {
    if (xmlReaderIsWines()) GTEST_SKIP() << "Wine's xmllite aborts on some truncated documents";
    Search search({recordedId("probe")});
    const std::string match = recorded("wsd1-probe-match.xml");
    // The oversized input is one byte past the limit. The last one is well formed, but a Probe is
    // a request and must not be taken for an answer.
    for (const std::string& junk : {std::string(), std::string("garbage"), match.substr(0, match.size() / 2),
                                    std::string(WSD_MAX_DATAGRAM + 1, ' '), wsdProbe("urn:uuid:x")}) {
        const WsdExchange::Reaction reaction = search.exchange.received(junk, kWsd1);
        EXPECT_TRUE(reaction.multicast.empty() && reaction.fetches.empty());
    }
}

} // namespace
