#include "platform/discovery/transport/PollLoop.h"

#include <algorithm>
#include <utility>

namespace platform {
namespace {

// How long the clients' answers may wait unread while the caller works.
constexpr auto kMeanwhileStep = std::chrono::milliseconds(250);

// The one socket a waitFor() waits for, as a client.
class OneSocket final : public PollClient {
public:
    explicit OneSocket(net::PollEntry& entry) : entry_(entry) {}
    void watch(std::vector<net::PollEntry>& entries) override { entries.push_back(entry_); }
    void ready(std::span<const net::PollEntry> entries, DiscoveryClock::time_point) override {
        if (entries.empty() || !(entries[0].readable || entries[0].writable)) return;
        entry_ = entries[0];
        came_ = true;
    }
    bool busy(DiscoveryClock::time_point) const override { return false; }
    bool came() const { return came_; }

private:
    net::PollEntry& entry_;
    bool came_ = false;
};

// Marks a member's turn for as long as it lasts.
class InTurn {
public:
    InTurn(std::vector<PollClient*>& inTurn, PollClient* member) : inTurn_(inTurn) { inTurn_.push_back(member); }
    InTurn(const InTurn&) = delete;
    InTurn& operator=(const InTurn&) = delete;
    ~InTurn() { inTurn_.pop_back(); }

private:
    std::vector<PollClient*>& inTurn_;
};

} // namespace

PollLoop::Membership::Membership(PollLoop& loop, PollClient& client) : loop_(&loop), client_(&client) {
    loop.members_.push_back(&client);
}

PollLoop::Membership::Membership(Membership&& other) noexcept
    : loop_(std::exchange(other.loop_, nullptr)), client_(std::exchange(other.client_, nullptr)) {}

PollLoop::Membership& PollLoop::Membership::operator=(Membership&& other) noexcept {
    if (this != &other) {
        leave();
        loop_ = std::exchange(other.loop_, nullptr);
        client_ = std::exchange(other.client_, nullptr);
    }
    return *this;
}

PollLoop::Membership::~Membership() { leave(); }

void PollLoop::Membership::leave() {
    if (!loop_) return;
    std::erase(loop_->members_, client_);
    loop_ = nullptr;
}

void PollLoop::run(std::span<PollClient* const> own, DiscoveryClock::time_point windowEnd,
                   DiscoveryClock::time_point graceEnd, const std::function<bool()>& enough,
                   const PollMeanwhile& meanwhile) {
    const DiscoveryClock::duration grace = std::max(graceEnd - windowEnd, DiscoveryClock::duration{});
    std::vector<PollClient*> clients;
    std::vector<net::PollEntry> entries;
    std::vector<std::size_t> firsts;
    for (bool first = true;; first = false) {
        if (enough && enough()) return;
        DiscoveryClock::time_point now = DiscoveryClock::now();
        const bool busy = std::any_of(own.begin(), own.end(), [&](PollClient* c) { return c->busy(now); });
        const DiscoveryClock::time_point end = busy ? std::max(windowEnd, graceEnd) : windowEnd;
        // A loop begun after its window (the caller was held up) still reads what came
        // in meanwhile, and the exchanges that begins get their grace.
        if (now >= end && !first) return;
        // Clients the loop served before this run (members that became its own, as
        // discovery's sources do for their window) were away since its last poll.
        if (first && polled_ != DiscoveryClock::time_point{})
            for (PollClient* client : own) client->held(now - polled_);
        bool more = false;
        if (meanwhile && now < windowEnd) {
            more = meanwhile(std::min(now + kMeanwhileStep, windowEnd));
            const DiscoveryClock::time_point back = DiscoveryClock::now();
            for (PollClient* client : own) client->held(back - now);
            now = back;
            graceEnd = std::max(graceEnd, now + grace);
        }
        // The members of this turn, but those whose own turn this run is part of: one that
        // leaves during the turn gets no more of it.
        clients.assign(own.begin(), own.end());
        for (PollClient* member : members_)
            if (std::find(inTurn_.begin(), inTurn_.end(), member) == inTurn_.end() &&
                std::find(own.begin(), own.end(), member) == own.end())
                clients.push_back(member);
        if (polled_ != DiscoveryClock::time_point{})
            for (std::size_t i = own.size(); i < clients.size(); ++i) clients[i]->held(now - polled_);
        entries.clear();
        firsts.assign(clients.size() + 1, 0);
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
        polled_ = after;
        if (std::any_of(entries.begin(), entries.end(), [](const net::PollEntry& e) { return e.readable || e.writable; }))
            ++stirred_;
        for (std::size_t i = 0; i < clients.size(); ++i) {
            const auto readiness = std::span<const net::PollEntry>(entries).subspan(firsts[i], firsts[i + 1] - firsts[i]);
            if (i < own.size()) {
                clients[i]->ready(readiness, after);
                continue;
            }
            if (std::find(members_.begin(), members_.end(), clients[i]) == members_.end()) continue;
            const InTurn turn(inTurn_, clients[i]);
            clients[i]->ready(readiness, after);
        }
    }
}

bool PollLoop::waitFor(net::PollEntry& entry, DiscoveryClock::time_point until) {
    OneSocket socket(entry);
    PollClient* clients[] = {&socket};
    run(clients, until, until, [&] { return socket.came(); });
    return socket.came();
}

void PollLoop::settle() {
    // A peer that keeps a socket ready (a flood, a connection always writable) holds the
    // caller no longer than this many turns.
    constexpr int kTurnsAtMost = 16;
    for (int turn = 0; turn < kTurnsAtMost; ++turn) {
        const std::size_t before = stirred_;
        const DiscoveryClock::time_point now = DiscoveryClock::now();
        run({}, now, now);
        if (stirred_ == before) return;
    }
}

void runPollLoop(std::span<PollClient* const> clients, DiscoveryClock::time_point windowEnd,
                 DiscoveryClock::time_point graceEnd, const std::function<bool()>& enough,
                 const PollMeanwhile& meanwhile) {
    PollLoop loop;
    loop.run(clients, windowEnd, graceEnd, enough, meanwhile);
}

} // namespace platform
