#include "platform/discovery/transport/PollLoop.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>
#include <vector>

using namespace platform;
using namespace std::chrono_literals;

namespace {

using Time = DiscoveryClock::time_point;

// A source without sockets that asks to be woken every `tick`; an exchange, once begun,
// needs one turn of the loop and `answerAfter` more before it is done.
struct TickingSource : PollClient {
    explicit TickingSource(DiscoveryClock::duration tick) : tick(tick) {}
    void watch(std::vector<net::PollEntry>&) override {}
    void ready(std::span<const net::PollEntry>, Time now) override {
        turns.push_back(now);
        if (exchangeFrom && !answerAt && now >= *exchangeFrom) answerAt = now + answerAfter;
        if (answerAt && now >= *answerAt) answered = true;
    }
    bool busy(Time) const override { return answerAt && !answered; }
    Time wakeUp() const override { return answerAt && !answered ? *answerAt : DiscoveryClock::now() + tick; }
    void held(DiscoveryClock::duration away) override { heldFor += away; }

    DiscoveryClock::duration tick;
    std::vector<Time> turns;
    std::optional<Time> exchangeFrom;
    DiscoveryClock::duration answerAfter = 50ms;
    std::optional<Time> answerAt;
    bool answered = false;
    DiscoveryClock::duration heldFor{};
};

struct Step {
    Time at;
    Time until;
};

TEST(PollLoop, TheCallersWorkRunsInShortStepsWhileTheWindowIsOpen) {
    // Work that always has more to do, and work that has none until the sources had a
    // turn.
    for (const bool more : {true, false}) {
        TickingSource source(20ms);
        PollClient* clients[] = {&source};
        std::vector<Step> steps;
        const Time start = DiscoveryClock::now();
        const Time windowEnd = start + 400ms;
        runPollLoop(clients, windowEnd, windowEnd + 100ms, {}, [&](Time until) {
            steps.push_back({DiscoveryClock::now(), until});
            std::this_thread::sleep_for(30ms);
            return more;
        });
        EXPECT_GE(DiscoveryClock::now(), windowEnd) << more;
        ASSERT_GE(steps.size(), 2u) << more;
        for (const Step& step : steps) {
            // The step reads the clock a moment after the loop's own check.
            EXPECT_LT(step.at, windowEnd + 10ms) << more;
            EXPECT_LE(step.until, windowEnd) << more;
            EXPECT_LE(step.until, step.at + 250ms) << more;
        }
        // The sources keep their turns between the steps and are told how long each step
        // kept the thread from them; work with nothing to do waits for the next turn
        // instead of spinning.
        EXPECT_GE(source.turns.size(), steps.size() - 1) << more;
        EXPECT_GE(source.heldFor, steps.size() * 30ms) << more;
        EXPECT_LT(steps.size(), 100u) << more;
    }
}

TEST(PollLoop, AStepThatRunsPastTheGraceLeavesTheExchangesUnderWayTheirGrace) {
    TickingSource source(20ms);
    PollClient* clients[] = {&source};
    const Time windowEnd = DiscoveryClock::now() + 100ms;
    // The step ends well after the loop's own grace; an answer that came in meanwhile
    // still begins its exchange, and the exchange gets the grace from the step's end.
    bool stepped = false;
    runPollLoop(clients, windowEnd, windowEnd + 200ms, {}, [&](Time) {
        if (!stepped) {
            std::this_thread::sleep_for(400ms);
            source.exchangeFrom = DiscoveryClock::now();
        }
        stepped = true;
        return false;
    });
    ASSERT_TRUE(source.exchangeFrom);
    EXPECT_TRUE(source.answered);
    EXPECT_LT(DiscoveryClock::now(), *source.exchangeFrom + 200ms + 500ms); // bounded: the grace and a margin
}

TEST(PollLoop, ALoopBegunAfterItsWindowStillReadsWhatCameIn) {
    TickingSource source(20ms);
    PollClient* clients[] = {&source};
    const Time now = DiscoveryClock::now();
    // The answers came in while the caller was busy elsewhere: the exchange they begin
    // gets the grace.
    source.exchangeFrom = now - 1s;
    runPollLoop(clients, now - 500ms, now + 200ms);
    EXPECT_FALSE(source.turns.empty());
    EXPECT_TRUE(source.answered);
}

TEST(PollLoop, WithoutWorkTheLoopEndsWithTheWindow) {
    TickingSource source(20ms);
    PollClient* clients[] = {&source};
    const Time windowEnd = DiscoveryClock::now() + 100ms;
    bool called = false;
    runPollLoop(clients, windowEnd, windowEnd + 200ms);
    EXPECT_GE(DiscoveryClock::now(), windowEnd);
    // Work offered after the window has closed is not done.
    runPollLoop(clients, windowEnd, windowEnd + 200ms, {}, [&](Time) { return called = true; });
    EXPECT_FALSE(called);
}

} // namespace
