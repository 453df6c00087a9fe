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
    // The loop's thread was away for the given time doing the caller's work: the client
    // had no turn meanwhile, so that time counts against none of its exchanges.
    virtual void held(DiscoveryClock::duration) {}
};

// The caller's own work done in steps inside the loop: given the moment by which to
// hand the thread back, says whether it has more to do at once.
using PollMeanwhile = std::function<bool(DiscoveryClock::time_point until)>;

// Runs the loop until `windowEnd`, then while a client is busy until `graceEnd`; at
// once when `enough` (if given) says so. Whenever it begins, the clients get at least
// one turn to read what has come in. `meanwhile` (if given) gets the thread between
// the clients' I/O while the window is open, a quarter of a second at a time; a step
// that runs late costs the clients no answer: what came in meanwhile is read, and
// exchanges under way get their grace from the step's end.
void runPollLoop(std::span<PollClient* const> clients, DiscoveryClock::time_point windowEnd,
                 DiscoveryClock::time_point graceEnd, const std::function<bool()>& enough = {},
                 const PollMeanwhile& meanwhile = {});

} // namespace platform
