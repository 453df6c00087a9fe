#include "platform/posix/icmp/IcmpEchoSocket.h"

#include "platform/posix/UniqueFd.h"
#include "tests/lab/LabHosts.h"
#include "tests/lab/icmp/ScratchNetwork.h"
#include "tests/unit/posix/OwnNetwork.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <set>
#include <string>
#include <sys/socket.h>
#include <vector>

using platform::EchoRequest;
using platform::IcmpEchoSocket;

namespace {

// An echo reply: a 20-byte IP header and the 52-byte message. An unreachable report:
// IP and ICMP headers, then the request's IP header and the whole request quoted.
constexpr int kReplyBytes = 72;
constexpr int kReportBytes = 100;

std::vector<lab::Host> labHosts(const std::set<std::string>& roles) { return lab::hosts(VARNOLET_LAB_DIR, roles); }

bool canOpen(int type) { return platform::UniqueFd(::socket(AF_INET, type, IPPROTO_ICMP)).get() >= 0; }

// Which kinds of ICMP socket the process may open here.
std::string allowedKinds() {
    return std::string(canOpen(SOCK_RAW) ? "raw" : "") + (canOpen(SOCK_DGRAM) ? "datagram" : "") + " only";
}

std::uint16_t nextSequence() {
    static std::uint16_t sequence = 0;
    return ++sequence;
}

} // namespace

TEST(IcmpLab, ServersAndPingOnlyHostsAnswer) {
    const auto hosts = labHosts({"master", "member", "login", "tarpit", "modern", "ping-only"});
    ASSERT_GE(hosts.size(), 1u) << "the hosts table names the lab's hosts";
    IcmpEchoSocket socket;
    for (const lab::Host& host : hosts) EXPECT_EQ(socket.exchange(EchoRequest{host.address, nextSequence(), 1000}), kReplyBytes) << host.name;
}

TEST(IcmpLab, AnAddressWithNothingBehindItIsSilentWithinTheProbeWait) {
    const auto nobody = labHosts({"unassigned"});
    ASSERT_FALSE(nobody.empty());
    EXPECT_EQ(IcmpEchoSocket().exchange(EchoRequest{nobody.front().address, nextSequence(), 100}), 0);
}

// The client's own failed address resolution reports the probe unreachable after a
// few seconds at most.
TEST(IcmpLab, AnUnreachableReportAboutTheProbeIsItsAnswer) {
    const auto nobody = labHosts({"unassigned"});
    ASSERT_FALSE(nobody.empty());
    EXPECT_EQ(IcmpEchoSocket().exchange(EchoRequest{nobody.front().address, nextSequence(), 8000}), kReportBytes);
}

// The same answers through each kind of socket, in namespaces where the test decides
// which kind the system allows.
TEST(IcmpLab, BothSocketKindsCountRepliesAndReportsAlike) {
    const ScratchNetwork network;
    ASSERT_EQ(network.problem(), "");
    struct Kind {
        const char* name;
        OwnNetworkSettings settings;
    };
    const Kind kinds[] = {
        {"raw only", {.pingGroupRange = "1 0"}},
        {"datagram only", {.pingGroupRange = "0 2147483647", .asNobody = true}},
    };
    for (const Kind& kind : kinds) {
        const OwnNetworkRun run = runInNamedNetwork(network.nearName(), kind.settings, [] {
            IcmpEchoSocket socket;
            const int reply = socket.exchange(EchoRequest{ScratchNetwork::kFar, 1, 1000});
            const int report = socket.exchange(EchoRequest{ScratchNetwork::kNobody, 2, 3000});
            return allowedKinds() + ": " + std::to_string(reply) + " " + std::to_string(report);
        });
        ASSERT_TRUE(run.ran) << run.text;
        EXPECT_EQ(run.text, std::string(kind.name) + ": " + std::to_string(kReplyBytes) + " " + std::to_string(kReportBytes));
    }
}
