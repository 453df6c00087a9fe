#include "platform/discovery/transport/PollLoop.h"

#include <algorithm>

namespace platform {

void runPollLoop(std::span<PollClient* const> clients, DiscoveryClock::time_point windowEnd,
                 DiscoveryClock::time_point graceEnd, const std::function<bool()>& enough) {
    std::vector<net::PollEntry> entries;
    std::vector<std::size_t> firsts(clients.size() + 1);
    for (;;) {
        if (enough && enough()) return;
        const DiscoveryClock::time_point now = DiscoveryClock::now();
        const bool busy = std::any_of(clients.begin(), clients.end(), [&](PollClient* c) { return c->busy(now); });
        const DiscoveryClock::time_point end = busy ? std::max(windowEnd, graceEnd) : windowEnd;
        if (now >= end) return;
        entries.clear();
        // The window's end matters even while the loop would wait out the grace.
        DiscoveryClock::time_point wake = now < windowEnd ? windowEnd : end;
        for (std::size_t i = 0; i < clients.size(); ++i) {
            firsts[i] = entries.size();
            clients[i]->watch(entries);
            wake = std::min(wake, clients[i]->wakeUp());
        }
        firsts[clients.size()] = entries.size();
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(std::max(wake - now, DiscoveryClock::duration{}));
        if (!net::pollSockets(entries, static_cast<int>(wait.count()))) return;
        const DiscoveryClock::time_point after = DiscoveryClock::now();
        for (std::size_t i = 0; i < clients.size(); ++i)
            clients[i]->ready(std::span<const net::PollEntry>(entries).subspan(firsts[i], firsts[i + 1] - firsts[i]),
                              after);
    }
}

} // namespace platform
