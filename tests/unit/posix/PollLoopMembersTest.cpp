// The one poll loop's members: work that goes on whenever anyone waits.
#include "platform/discovery/transport/PollLoop.h"
#include "platform/posix/UniqueFd.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace platform;
using namespace std::chrono_literals;

namespace {

// Two connected ends: the test writes to or closes `peer`; the client watches `own`.
struct Pair {
    Pair() {
        std::array<int, 2> fds{};
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fds.data()), 0);
        own = UniqueFd(fds[0]);
        peer = UniqueFd(fds[1]);
    }
    UniqueFd own;
    UniqueFd peer;
};

// A host as the loop sees it: one socket, and what came on it.
struct FakeHost final : PollClient {
    FakeHost() = default;
    void watch(std::vector<net::PollEntry>& entries) override {
        if (!heard) entries.push_back({pair.own.get(), true, false, false, false, false});
    }
    void ready(std::span<const net::PollEntry> entries, DiscoveryClock::time_point) override {
        ++turns;
        ++depth;
        maxDepth = std::max(maxDepth, depth);
        if (!entries.empty() && entries[0].readable) heard = true;
        if (onTurn) onTurn();
        --depth;
    }
    bool busy(DiscoveryClock::time_point) const override { return !heard; }

    Pair pair;
    bool heard = false;
    int turns = 0;
    int depth = 0;
    int maxDepth = 0;
    std::function<void()> onTurn;
};

// One turn for the members without waiting: a run with no clients of its own that ends
// as it begins.
void giveTurn(PollLoop& loop) {
    const auto now = DiscoveryClock::now();
    loop.run({}, now, now);
}

TEST(PollLoopMembers, NoHostsResultWaitsOnAnothers) {
    // Members joined in one order answer in another, late, never, or by closing; the
    // caller waits on a socket of its own that stays quiet. Every member that answered
    // has its answer when the caller's wait ends, and the quiet ones hold up nobody.
    enum class Answer { AtOnce, AfterTheFirstTurn, Never, Closes };
    const std::vector<Answer> answers{Answer::Never, Answer::AfterTheFirstTurn, Answer::Closes, Answer::AtOnce};
    PollLoop loop;
    std::vector<std::unique_ptr<FakeHost>> hosts;
    std::vector<PollLoop::Membership> memberships;
    for (const Answer answer : answers) {
        hosts.push_back(std::make_unique<FakeHost>());
        memberships.push_back(loop.join(*hosts.back()));
        if (answer == Answer::AtOnce) {
            ASSERT_EQ(::write(hosts.back()->pair.peer.get(), "x", 1), 1);
        }
        if (answer == Answer::Closes) hosts.back()->pair.peer = UniqueFd();
    }
    // The late one answers once the loop has given every member a turn.
    FakeHost& late = *hosts[1];
    hosts[3]->onTurn = [&] {
        if (late.pair.peer) {
            ASSERT_EQ(::write(late.pair.peer.get(), "y", 1), 1);
        }
    };
    Pair quiet;
    net::PollEntry mine{quiet.own.get(), true, false, false, false, false};
    const auto start = DiscoveryClock::now();
    EXPECT_FALSE(loop.waitFor(mine, start + 300ms));
    EXPECT_GE(DiscoveryClock::now() - start, 300ms) << "the caller's own wait is its own";
    for (std::size_t i = 0; i < answers.size(); ++i) {
        EXPECT_EQ(hosts[i]->heard, answers[i] != Answer::Never) << i;
        EXPECT_GE(hosts[i]->turns, 1) << i;
    }
    // A wait that ends with its own socket ends at once, whatever the members do.
    ASSERT_EQ(::write(quiet.peer.get(), "z", 1), 1);
    const auto again = DiscoveryClock::now();
    EXPECT_TRUE(loop.waitFor(mine, again + 5s));
    EXPECT_TRUE(mine.readable);
    EXPECT_LT(DiscoveryClock::now() - again, 1s);
}

TEST(PollLoopMembers, AMembersOwnWaitServesTheOthersButNeverItself) {
    PollLoop loop;
    FakeHost waiting;
    FakeHost other;
    const PollLoop::Membership first = loop.join(waiting);
    const PollLoop::Membership second = loop.join(other);
    ASSERT_EQ(::write(waiting.pair.peer.get(), "x", 1), 1);
    // Its turn waits on a socket of its own, as a connection's logon does.
    Pair own;
    waiting.onTurn = [&] {
        ASSERT_EQ(::write(other.pair.peer.get(), "y", 1), 1);
        net::PollEntry entry{own.own.get(), true, false, false, false, false};
        loop.waitFor(entry, DiscoveryClock::now() + 50ms);
        waiting.onTurn = nullptr;
    };
    giveTurn(loop);
    EXPECT_TRUE(waiting.heard);
    EXPECT_TRUE(other.heard) << "served within the member's wait";
    EXPECT_EQ(waiting.maxDepth, 1) << "never entered again from its own wait";
}

TEST(PollLoopMembers, AMemberThatLeavesGetsNoMoreTurns) {
    PollLoop loop;
    FakeHost first;
    FakeHost second;
    const PollLoop::Membership one = loop.join(first);
    auto two = std::make_unique<PollLoop::Membership>(loop.join(second));
    // It leaves in the middle of a turn, before its own place in it.
    first.onTurn = [&] { two.reset(); };
    giveTurn(loop);
    EXPECT_EQ(first.turns, 1);
    EXPECT_EQ(second.turns, 0);
    giveTurn(loop);
    EXPECT_EQ(second.turns, 0);
    // A loop of its own that a run is given serves no member.
    FakeHost alone;
    PollClient* clients[] = {&alone};
    const auto now = DiscoveryClock::now();
    runPollLoop(clients, now, now);
    EXPECT_EQ(alone.turns, 1);
    EXPECT_EQ(first.turns, 2);
}

} // namespace

namespace {

// An exchange of `steps` round trips over its own pair, whose peer (the test's
// `answer`) answers each request at once: a probe's connect, negotiate and logon.
struct Exchange final : PollClient {
    explicit Exchange(int steps) : left(steps) {}
    void watch(std::vector<net::PollEntry>& entries) override {
        if (left > 0) entries.push_back({pair.own.get(), true, false, false, false, false});
    }
    void ready(std::span<const net::PollEntry> entries, DiscoveryClock::time_point) override {
        if (entries.empty() || !entries[0].readable) return;
        char byte = 0;
        if (::read(pair.own.get(), &byte, 1) != 1) return;
        --left;
        // The next request, which its peer answers at once.
        if (left > 0) {
            EXPECT_EQ(::write(pair.peer.get(), "n", 1), 1);
        }
    }
    bool busy(DiscoveryClock::time_point) const override { return false; }
    void held(DiscoveryClock::duration away) override { awayInAll += away; }

    Pair pair;
    int left;
    DiscoveryClock::duration awayInAll{};
};

// A socket that is always ready to write, watched for that.
struct AlwaysReady final : PollClient {
    void watch(std::vector<net::PollEntry>& entries) override {
        entries.push_back({pair.own.get(), false, true, false, false, false});
    }
    void ready(std::span<const net::PollEntry>, DiscoveryClock::time_point) override { ++turns; }
    bool busy(DiscoveryClock::time_point) const override { return false; }
    Pair pair;
    int turns = 0;
};

TEST(PollLoopMembers, SettlingCarriesEachExchangeAsFarAsItGoesAtOnce) {
    PollLoop loop;
    Exchange shortOne(1);
    Exchange longOne(5);
    Exchange quiet(3);
    const PollLoop::Membership a = loop.join(shortOne);
    const PollLoop::Membership b = loop.join(longOne);
    const PollLoop::Membership c = loop.join(quiet);
    ASSERT_EQ(::write(shortOne.pair.peer.get(), "n", 1), 1);
    ASSERT_EQ(::write(longOne.pair.peer.get(), "n", 1), 1);
    const auto start = DiscoveryClock::now();
    loop.settle();
    EXPECT_EQ(shortOne.left, 0);
    EXPECT_EQ(longOne.left, 0) << "every step that could go went, without waiting for a later turn";
    EXPECT_EQ(quiet.left, 3);
    EXPECT_LT(DiscoveryClock::now() - start, 1s) << "a quiet member holds nothing up";

    // A member whose socket is always ready has its turns, and the caller its thread back.
    AlwaysReady flood;
    const PollLoop::Membership d = loop.join(flood);
    loop.settle();
    EXPECT_GE(flood.turns, 1);
    EXPECT_LE(flood.turns, 16);
}

TEST(PollLoopMembers, TimeAwayFromTheLoopIsTheMembersToDiscount) {
    // The thread goes off between two runs (a blocking call of another library): the
    // members are told, so that none of their deadlines counts that time.
    PollLoop loop;
    Exchange member(1);
    const PollLoop::Membership joined = loop.join(member);
    giveTurn(loop);
    const DiscoveryClock::duration before = member.awayInAll;
    std::this_thread::sleep_for(100ms);
    giveTurn(loop);
    EXPECT_GE(member.awayInAll - before, 100ms);
    EXPECT_LT(member.awayInAll - before, 5s);

    // So is a client that the loop served as a member and that a later run is given as
    // its own (discovery's sources when the walk waits for their window).
    Exchange window(1);
    {
        const PollLoop::Membership until = loop.join(window);
        giveTurn(loop);
    }
    std::this_thread::sleep_for(100ms);
    PollClient* own[] = {&window};
    const auto now = DiscoveryClock::now();
    loop.run(own, now, now);
    EXPECT_GE(window.awayInAll, 100ms);
    EXPECT_LT(window.awayInAll, 5s);
}

} // namespace
