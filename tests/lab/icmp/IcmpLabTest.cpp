#include "platform/posix/icmp/IcmpEchoSocket.h"

#include "platform/posix/UniqueFd.h"
#include "platform/posix/icmp/IcmpEchoRequest.h"
#include "tests/lab/LabHosts.h"
#include "tests/lab/icmp/ScratchNetwork.h"
#include "tests/unit/posix/OwnNetwork.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <set>
#include <span>
#include <string>
#include <sys/socket.h>
#include <thread>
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

// ICMP that is not about a probe, sent to `address` until `stop`: a timestamp request
// (which the kernel answers with a timestamp reply) and a redirect quoting an echo
// request with `sequence` from this process, as a router might send. Returns the
// rounds sent.
int sendIcmpNoise(const char* address, std::uint16_t sequence, const std::atomic<bool>& stop) {
    const platform::UniqueFd raw(::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP));
    sockaddr_in to{};
    to.sin_family = AF_INET;
    ::inet_pton(AF_INET, address, &to.sin_addr);
    std::array<std::uint8_t, 20> timestamp{13};
    const auto setChecksum = [](std::span<std::uint8_t> message) {
        const std::uint16_t sum = platform::internetChecksum(message);
        message[2] = static_cast<std::uint8_t>(sum >> 8);
        message[3] = static_cast<std::uint8_t>(sum);
    };
    setChecksum(timestamp);
    // Type 5 code 1, a gateway, the quoted IP header (protocol ICMP) and the probe's header.
    std::array<std::uint8_t, 8 + 20 + 8> redirect{5, 1, 0, 0, 198, 18, 0, 254, 0x45};
    redirect[8 + 9] = 1;
    const auto probe = platform::makeEchoRequest(static_cast<std::uint16_t>(::getpid()), sequence);
    std::copy_n(probe.begin(), 8, redirect.begin() + 8 + 20);
    setChecksum(redirect);
    int rounds = 0;
    for (; raw && !stop; ++rounds) {
        for (const std::span<const std::uint8_t> message :
             {std::span<const std::uint8_t>(timestamp), std::span<const std::uint8_t>(redirect)})
            ::sendto(raw.get(), message.data(), message.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return rounds;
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

// A router's redirect, a timestamp request and its reply arrive while the probe waits,
// on the raw socket that sees all ICMP: the probe skips them and gets its answer.
TEST(IcmpLab, IcmpNoiseDuringTheWaitIsSkipped) {
    const ScratchNetwork network;
    ASSERT_EQ(network.problem(), "");
    const OwnNetworkRun run = runInNamedNetwork(network.nearName(), {.pingGroupRange = "1 0"}, [] {
        std::atomic<bool> stop = false;
        int rounds = 0;
        std::thread noise([&] { rounds = sendIcmpNoise(ScratchNetwork::kNear, 2, stop); });
        std::string text;
        try {
            IcmpEchoSocket socket;
            const int reply = socket.exchange(EchoRequest{ScratchNetwork::kFar, 1, 1000});
            const int report = socket.exchange(EchoRequest{ScratchNetwork::kNobody, 2, 3000});
            text = allowedKinds() + ": " + std::to_string(reply) + " " + std::to_string(report);
        } catch (const std::exception& error) {
            text = std::string("exception: ") + error.what();
        }
        stop = true;
        noise.join();
        return text + (rounds >= 5 ? "" : ", noise sent " + std::to_string(rounds) + " times only");
    });
    ASSERT_TRUE(run.ran) << run.text;
    EXPECT_EQ(run.text, "raw only: " + std::to_string(kReplyBytes) + " " + std::to_string(kReportBytes));
}
