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

// Echo exchanges with 127.0.0.1 made all at once, each on a socket of its own with a
// sequence number of its own, then waited for together on one poll until `wait` is
// over: the kind of socket, and each one's answer (its byte count) or "-" for none.
std::string exchangesAtOnce(int count, std::chrono::milliseconds wait) {
    const auto deadline = EchoExchange::Clock::now() + wait;
    in_addr loopback{};
    ::inet_pton(AF_INET, "127.0.0.1", &loopback);
    std::vector<std::unique_ptr<EchoExchange>> echoes;
    std::string kind;
    for (int i = 0; i < count; ++i) {
        std::optional<platform::IcmpChannel> channel = platform::openOwnIcmpChannel();
        if (!channel) return "no socket of its own";
        kind = channel->datagram ? "datagram:" : "raw:";
        echoes.push_back(
            std::make_unique<EchoExchange>(std::move(*channel), loopback, static_cast<std::uint16_t>(7 + i), deadline));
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
    std::string results = kind;
    for (const auto& echo : echoes) results += " " + (echo->answer() ? std::to_string(*echo->answer()) : std::string("-"));
    return results;
}

} // namespace

// A datagram socket where the ping groups allow one: the kernel tells the exchanges
// apart by their sockets' own identifiers. Else a raw socket for root, which reads every
// ICMP datagram: on loopback each exchange reads its own request, as good an answer as a
// reply. Else none: the caller goes without.
TEST(EchoExchange, ExchangesUnderWayTogetherEachGetTheirOwnAnswerOrNoneByTheDeadline) {
    struct Case {
        OwnNetworkSettings settings;
        const char* expected;
    };
    const Case cases[] = {
        {{.pingGroupRange = "0 2147483647", .asNobody = true}, "datagram: 72 72 72 72 72"},
        {{.pingGroupRange = "0 2147483647", .ignoreEcho = true, .asNobody = true}, "datagram: - - - - -"},
        {{.pingGroupRange = "1 0"}, "raw: 72 72 72 72 72"},
        {{.pingGroupRange = "1 0", .asNobody = true}, "no socket of its own"},
    };
    for (const Case& c : cases) {
        const OwnNetworkRun run = runInOwnNetwork(c.settings, [] { return exchangesAtOnce(5, std::chrono::milliseconds(300)); });
        if (!run.ran) GTEST_SKIP() << "no namespace of our own: " << run.text;
        EXPECT_EQ(run.text, c.expected);
    }
}

// A host that floods us with ICMP keeps the socket ready; each turn reads a bounded
// amount, so the loop's other members still get theirs, and the answer behind the
// flood is still found. Root's raw socket on loopback reads every echo request and
// reply there: 40 requests to loopback queue 80 datagrams ahead of the answer.
TEST(EchoExchange, AFloodAheadOfTheAnswerIsReadOverSeveralTurns) {
    const OwnNetworkRun run = runInOwnNetwork({.pingGroupRange = "1 0"}, [] {
        std::optional<platform::IcmpChannel> channel = platform::openOwnIcmpChannel();
        if (!channel || channel->datagram) return std::string("no raw socket");
        in_addr loopback{};
        ::inet_pton(AF_INET, "127.0.0.1", &loopback);
        const auto deadline = EchoExchange::Clock::now() + std::chrono::seconds(2);
        for (std::uint16_t sequence = 1000; sequence < 1040; ++sequence) {
            std::optional<platform::IcmpChannel> flood = platform::openOwnIcmpChannel();
            EchoExchange(std::move(*flood), loopback, sequence, deadline);
        }
        EchoExchange echo(std::move(*channel), loopback, 7, deadline);
        int turns = 0;
        while (!echo.answer() && EchoExchange::Clock::now() < deadline) {
            pollfd ready{echo.socket(), POLLIN, 0};
            if (::poll(&ready, 1, 100) <= 0) continue;
            ++turns;
            echo.heard((ready.revents & POLLERR) != 0);
        }
        return std::to_string(echo.answer().value_or(0)) + (turns > 1 ? " over several turns" : " in one turn");
    });
    if (!run.ran) GTEST_SKIP() << "no namespace of our own: " << run.text;
    EXPECT_EQ(run.text, "72 over several turns");
}
