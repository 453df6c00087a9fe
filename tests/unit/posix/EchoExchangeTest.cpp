#include "platform/posix/icmp/EchoExchange.h"

#include "tests/unit/posix/OwnNetwork.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <poll.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

using platform::EchoExchange;

namespace {

// Echo exchanges with 127.0.0.1 made all at once, each with the same sequence number,
// then waited for together on one poll until `wait` is over: each one's answer (its
// byte count) or "-" for none, as text.
std::string exchangesAtOnce(int count, std::chrono::milliseconds wait) {
    const auto deadline = EchoExchange::Clock::now() + wait;
    in_addr loopback{};
    ::inet_pton(AF_INET, "127.0.0.1", &loopback);
    std::vector<std::unique_ptr<EchoExchange>> echoes;
    for (int i = 0; i < count; ++i) {
        std::optional<platform::IcmpChannel> channel = platform::openIcmpDatagramChannel();
        if (!channel) return "no datagram socket";
        echoes.push_back(std::make_unique<EchoExchange>(std::move(*channel), loopback, 7, deadline));
    }
    for (;;) {
        std::vector<pollfd> waiting;
        for (const auto& echo : echoes)
            if (!echo->answer()) waiting.push_back({echo->socket(), POLLIN, 0});
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - EchoExchange::Clock::now()).count();
        if (waiting.empty() || left <= 0) break;
        if (::poll(waiting.data(), waiting.size(), static_cast<int>(left)) <= 0) continue;
        for (const pollfd& ready : waiting)
            for (const auto& echo : echoes)
                if (echo->socket() == ready.fd && ready.revents != 0) echo->heard((ready.revents & POLLERR) != 0);
    }
    std::string results;
    for (const auto& echo : echoes)
        results += (results.empty() ? "" : " ") + (echo->answer() ? std::to_string(*echo->answer()) : std::string("-"));
    return results;
}

} // namespace

// On datagram sockets the kernel tells the exchanges apart by their sockets' own
// identifiers, so each gets the answer to its own request and no other's.
TEST(EchoExchange, ExchangesUnderWayTogetherEachGetTheirOwnAnswerOrNoneByTheDeadline) {
    struct Case {
        bool ignoreEcho;
        const char* expected;
    };
    for (const Case& c : {Case{false, "72 72 72 72 72"}, Case{true, "- - - - -"}}) {
        const OwnNetworkRun run = runInOwnNetwork(
            {.pingGroupRange = "0 2147483647", .ignoreEcho = c.ignoreEcho, .asNobody = true},
            [] { return exchangesAtOnce(5, std::chrono::milliseconds(300)); });
        if (!run.ran) GTEST_SKIP() << "no namespace of our own: " << run.text;
        EXPECT_EQ(run.text, c.expected) << (c.ignoreEcho ? "echo ignored" : "echo answered");
    }
}

TEST(EchoExchange, NoDatagramSocketWhereThePingGroupsAllowNone) {
    const OwnNetworkRun run = runInOwnNetwork({.pingGroupRange = "1 0", .asNobody = true},
                                              [] { return exchangesAtOnce(1, std::chrono::milliseconds(100)); });
    if (!run.ran) GTEST_SKIP() << "no namespace of our own: " << run.text;
    EXPECT_EQ(run.text, "no datagram socket");
}
