/*
 * Drives a set of poll clients on the calling thread until the time is up, enough() says so or
 * poll fails. Each turn gathers the clients' descriptors and their earliest wake-up, waits once,
 * then gives each client its own slice of the results.
 */
#include "platform/posix/discovery/PollLoop.h"

#include <algorithm>
#include <cerrno>

namespace platform {

void runPollLoop(std::span<PollClient* const> clients, DiscoveryClock::time_point windowEnd,
                 DiscoveryClock::time_point graceEnd, const std::function<bool()>& enough) {
    std::vector<pollfd> fds;
    std::vector<std::size_t> firsts(clients.size() + 1);
    for (;;) {
        if (enough && enough()) return;
        const DiscoveryClock::time_point now = DiscoveryClock::now();
        const bool busy = std::any_of(clients.begin(), clients.end(), [&](PollClient* c) { return c->busy(now); });
        // A busy client stretches the end to the grace if that is later; with none busy the loop
        // stops at the window's end.
        const DiscoveryClock::time_point end = busy ? std::max(windowEnd, graceEnd) : windowEnd;
        if (now >= end) return;
        fds.clear();
        // The window's end matters even while the loop would wait out the grace.
        DiscoveryClock::time_point wake = now < windowEnd ? windowEnd : end;
        for (std::size_t i = 0; i < clients.size(); ++i) {
            firsts[i] = fds.size();
            clients[i]->watch(fds);
            wake = std::min(wake, clients[i]->wakeUp());
        }
        // With two clients adding 3 and 2 descriptors, firsts is 0, 3, 5, so the second gets
        // entries 3 and 4. Slices are taken only after the last watch(), because a growing vector
        // may move.
        firsts[clients.size()] = fds.size();
        // Rounded up, since 0.4 ms cut to 0 would spin until the time came. A wake-up already past
        // gives a wait of 0.
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(std::max(wake - now, DiscoveryClock::duration{}));
        const int result = ::poll(fds.data(), fds.size(), static_cast<int>(wait.count()));
        if (result < 0 && errno != EINTR) return;
        const DiscoveryClock::time_point after = DiscoveryClock::now();
        for (std::size_t i = 0; i < clients.size(); ++i)
            clients[i]->ready(std::span<const pollfd>(fds).subspan(firsts[i], firsts[i + 1] - firsts[i]), after);
    }
}

} // namespace platform
