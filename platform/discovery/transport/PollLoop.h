#pragma once
// One poll loop that drives several discovery sources and queries at once on the
// one thread.
#include "platform/discovery/transport/Sockets.h"

#include <chrono>
#include <functional>
#include <span>
#include <vector>

namespace platform {

using DiscoveryClock = std::chrono::steady_clock;

// A participant of the loop: a source with its sockets.
class PollClient {
public:
    virtual ~PollClient() = default;
    // Appends the sockets to watch and what for.
    virtual void watch(std::vector<net::PollEntry>& entries) = 0;
    // The results for the entries that watch() added, in the same order.
    virtual void ready(std::span<const net::PollEntry> entries, DiscoveryClock::time_point now) = 0;
    // Whether an exchange it began is still under way (a Get in flight, a question
    // asked): the loop gives such work a little time past the window.
    virtual bool busy(DiscoveryClock::time_point now) const = 0;
    // When it wants to be called without I/O (a connection's deadline, a resend, the
    // moment it stops being busy).
    virtual DiscoveryClock::time_point wakeUp() const { return DiscoveryClock::time_point::max(); }
};

// Runs the loop until `windowEnd`, then while a client is busy until `graceEnd`;
// at once when `enough` (if given) says so.
void runPollLoop(std::span<PollClient* const> clients, DiscoveryClock::time_point windowEnd,
                 DiscoveryClock::time_point graceEnd, const std::function<bool()>& enough = {});

} // namespace platform
