#include "platform/discovery/transport/PollLoop.h"

#include <algorithm>

namespace platform {
namespace {

// How long the clients' answers may wait unread while the caller works.
constexpr auto kMeanwhileStep = std::chrono::milliseconds(250);

} // namespace

void runPollLoop(std::span<PollClient* const> clients, DiscoveryClock::time_point windowEnd,
                 DiscoveryClock::time_point graceEnd, const std::function<bool()>& enough,
                 const PollMeanwhile& meanwhile) {
    const DiscoveryClock::duration grace = std::max(graceEnd - windowEnd, DiscoveryClock::duration{});
    std::vector<net::PollEntry> entries;
    std::vector<std::size_t> firsts(clients.size() + 1);
    for (bool first = true;; first = false) {
        if (enough && enough()) return;
        DiscoveryClock::time_point now = DiscoveryClock::now();
        const bool busy = std::any_of(clients.begin(), clients.end(), [&](PollClient* c) { return c->busy(now); });
        const DiscoveryClock::time_point end = busy ? std::max(windowEnd, graceEnd) : windowEnd;
        // A loop begun after its window (the caller was held up) still reads what came
        // in meanwhile, and the exchanges that begins get their grace.
        if (now >= end && !first) return;
        bool more = false;
        if (meanwhile && now < windowEnd) {
            more = meanwhile(std::min(now + kMeanwhileStep, windowEnd));
            const DiscoveryClock::time_point back = DiscoveryClock::now();
            for (PollClient* client : clients) client->held(back - now);
            now = back;
            graceEnd = std::max(graceEnd, now + grace);
        }
        entries.clear();
        // The window's end matters even while the loop would wait out the grace.
        DiscoveryClock::time_point wake = now < windowEnd ? windowEnd : end;
        for (std::size_t i = 0; i < clients.size(); ++i) {
            firsts[i] = entries.size();
            clients[i]->watch(entries);
            wake = std::min(wake, clients[i]->wakeUp());
        }
        firsts[clients.size()] = entries.size();
        // Work with more to do gets the thread back once the clients have had their
        // turn.
        const auto wait =
            more ? std::chrono::milliseconds(0)
                 : std::chrono::ceil<std::chrono::milliseconds>(std::max(wake - now, DiscoveryClock::duration{}));
        if (!net::pollSockets(entries, static_cast<int>(wait.count()))) return;
        const DiscoveryClock::time_point after = DiscoveryClock::now();
        for (std::size_t i = 0; i < clients.size(); ++i)
            clients[i]->ready(std::span<const net::PollEntry>(entries).subspan(firsts[i], firsts[i + 1] - firsts[i]),
                              after);
    }
}

} // namespace platform
