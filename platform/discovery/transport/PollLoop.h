#pragma once
// The one poll loop of the network layer: discovery sources, name queries, probes and
// SMB connections are its clients, all on the one thread. A blocking call runs the loop
// until its own result is in; work that goes on by itself (the look-ahead on the next
// hosts) joins the loop as a member and moves on whenever anyone runs it, so that no
// host's work waits on another's.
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
    // The loop's thread was away for the given time doing the caller's work (for a
    // member: anything between two polls of the loop, a blocking call of another library
    // too): the client had no turn meanwhile, so that time counts against none of its
    // exchanges.
    virtual void held(DiscoveryClock::duration) {}
};

// The caller's own work done in steps inside the loop: given the moment by which to
// hand the thread back, says whether it has more to do at once.
using PollMeanwhile = std::function<bool(DiscoveryClock::time_point until)>;

class PollLoop {
public:
    PollLoop() = default;
    PollLoop(const PollLoop&) = delete;
    PollLoop& operator=(const PollLoop&) = delete;

    // A member's place in the loop: it is served until this goes.
    class Membership {
    public:
        Membership() = default;
        Membership(PollLoop& loop, PollClient& client);
        Membership(Membership&& other) noexcept;
        Membership& operator=(Membership&& other) noexcept;
        Membership(const Membership&) = delete;
        Membership& operator=(const Membership&) = delete;
        ~Membership();

    private:
        void leave();

        PollLoop* loop_ = nullptr;
        PollClient* client_ = nullptr;
    };
    // `client` is served whenever the loop runs, from now on while the membership lives.
    // A member's busy() holds no run open; its wakeUp() shortens the waits.
    [[nodiscard]] Membership join(PollClient& client) { return Membership(*this, client); }

    // Runs the loop until `windowEnd`, then while a client is busy until `graceEnd`; at
    // once when `enough` (if given) says so. Whenever it begins, the clients get at
    // least one turn to read what has come in. `meanwhile` (if given) gets the thread
    // between the clients' I/O while the window is open, a quarter of a second at a
    // time; a step that runs late costs the clients no answer: what came in meanwhile is
    // read, and exchanges under way get their grace from the step's end. The members are
    // served throughout, each but one in its own turn: a member is never entered again
    // from a wait it makes itself.
    void run(std::span<PollClient* const> clients, DiscoveryClock::time_point windowEnd,
             DiscoveryClock::time_point graceEnd, const std::function<bool()>& enough = {},
             const PollMeanwhile& meanwhile = {});
    // Waits until `entry`'s socket is ready as it asks or `until` passes, serving the
    // members meanwhile; `entry` then tells what came. False when nothing came in time.
    bool waitFor(net::PollEntry& entry, DiscoveryClock::time_point until);
    // Serves the members, waiting for nothing, until none has anything more to do at
    // once: what has come in is read and what that lets them send is sent, step after
    // step of their exchanges. For a caller about to hold the thread a while.
    void settle();

private:
    std::vector<PollClient*> members_;
    // The members whose turn is under way, outermost first.
    std::vector<PollClient*> inTurn_;
    // When the loop last polled, if it has.
    DiscoveryClock::time_point polled_{};
    // Polls that found a socket ready.
    std::size_t stirred_ = 0;
};

// A run of a loop of its own, which has no members.
void runPollLoop(std::span<PollClient* const> clients, DiscoveryClock::time_point windowEnd,
                 DiscoveryClock::time_point graceEnd, const std::function<bool()>& enough = {},
                 const PollMeanwhile& meanwhile = {});

} // namespace platform
