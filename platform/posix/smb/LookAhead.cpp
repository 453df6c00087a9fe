#include "platform/posix/smb/LookAhead.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace platform {
namespace {

using std::chrono::milliseconds;

// Hosts under way at once (a lookup, a probe or a share list each, a socket or a few):
// enough to keep a LAN's servers busy, few enough for the program's descriptors.
constexpr std::size_t kUnderWayAtMost = 16;
// Names looked up at once: each holds a resolver's helper thread, or a socket per
// interface for its local-network query.
constexpr std::size_t kQueriesAtMost = 8;
// Visits kept for the scan, their share lists in: a walk of a large network reads no
// further ahead than this many hosts.
constexpr std::size_t kKeptAtMost = 64;
// Of those, the ones that keep their connection, idle, for the scan's folder reads (a
// search then makes no new connection and logon at the host's turn): a few, for the
// servers' sake and the program's descriptors.
constexpr std::size_t kConnectedAtMost = 8;
// The scan passes by a host whose echo answer takes longer than a tenth of a second;
// so does the look-ahead, and where it cannot send an echo request it passes by a host
// whose connect takes longer. Once connected, a host gets the scan's own waits: a server
// that is slow, not gone, is waited for here rather than at its turn.
constexpr milliseconds kEchoWait(100);
constexpr ProbeWaits kAheadWaits{milliseconds(1500), milliseconds(3000), kEchoWait};

// Computer names are told apart without regard to case.
std::string upperCase(std::string name) {
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return name;
}

} // namespace

LookAhead::LookAhead(std::shared_ptr<SmbSession> session, std::shared_ptr<NameLookups> names)
    : session_(std::move(session)), names_(std::move(names)), membership_(session_->loop()->join(*this)) {}

void LookAhead::begin() {
    watched_.clear();
    hosts_.clear();
    namesGiven_.clear();
    addressesGiven_.clear();
    names_->forget();
    session_->endLookAhead();
}

void LookAhead::add(const std::string& name) {
    if (!namesGiven_.insert(upperCase(name)).second) return;
    const auto firstAnnounced = std::find_if(hosts_.begin(), hosts_.end(), [](const Host& host) { return host.announced; });
    hosts_.insert(firstAnnounced, {name, std::nullopt, false, Stage::Waiting, nullptr, nullptr, false});
    advance(DiscoveryClock::now());
}

void LookAhead::add(in_addr address, const std::string& name) {
    // A host the browse list gave by this name is on its way already.
    if (namesGiven_.contains(upperCase(name)) || !addressesGiven_.insert(address.s_addr).second) return;
    hosts_.push_back({name, address, true, Stage::Waiting, nullptr, nullptr, false});
    advance(DiscoveryClock::now());
}

void LookAhead::awaitProbe(in_addr address) {
    const auto probing = [&] {
        return std::any_of(hosts_.begin(), hosts_.end(), [&](const Host& host) {
            return host.stage == Stage::Probing && host.address->s_addr == address.s_addr;
        });
    };
    if (!probing()) return;
    // The probe ends by its own bounds; this one only backs them up.
    const DiscoveryClock::time_point end = DiscoveryClock::now() + kAheadWaits.limit + kAheadWaits.connect;
    session_->loop()->run({}, end, end, [&] { return !probing(); });
}

std::shared_ptr<HostVisit> LookAhead::listing(const Host& host) const {
    if (host.stage != Stage::Listing) return nullptr;
    std::shared_ptr<HostVisit> visit = session_->waitingAhead(*host.address);
    return visit && visit->sharesAheadUnderWay() ? visit : nullptr;
}

bool LookAhead::keepsRoom() const { return session_->connectedAhead() < kConnectedAtMost; }

std::size_t LookAhead::underWay() const {
    return static_cast<std::size_t>(std::count_if(hosts_.begin(), hosts_.end(), [](const Host& host) {
        return host.stage != Stage::Waiting && host.stage != Stage::Done;
    }));
}

void LookAhead::resolved(Host& host) {
    const std::optional<std::vector<Ipv4Address>> found = names_->found(host.name);
    if (!found) return;
    if (found->empty()) {
        host.stage = Stage::Done;
        return;
    }
    in_addr address{};
    std::memcpy(&address.s_addr, found->front().data(), sizeof address.s_addr);
    // Another name of a host given before: its visit serves.
    if (!addressesGiven_.insert(address.s_addr).second) {
        host.stage = Stage::Done;
        return;
    }
    host.address = address;
    host.stage = Stage::Waiting;
}

void LookAhead::startEcho(Host& host, DiscoveryClock::time_point now) {
    try {
        std::optional<IcmpChannel> channel = openOwnIcmpChannel();
        if (!channel) return startProbe(host);
        // Raw sockets read each other's answers: the look-ahead's requests are numbered
        // apart from each other's and from the scan's, which count up from 1.
        const auto sequence = static_cast<std::uint16_t>(0x8000U | (nextSequence_++ & 0x7FFFU));
        host.echo = std::make_unique<EchoExchange>(std::move(*channel), *host.address, sequence, now + kEchoWait);
        host.stage = Stage::Echoing;
    } catch (const std::runtime_error&) {
        // The scan's own echo request will meet the same failure and say so.
        host.stage = Stage::Done;
    }
}

void LookAhead::hearEcho(Host& host, const net::PollEntry& entry) {
    if (!entry.readable && !entry.failed) return;
    try {
        host.echo->heard(entry.failed);
    } catch (const std::runtime_error&) {
        host.echo.reset();
        host.stage = Stage::Done;
    }
}

void LookAhead::echoed(Host& host, DiscoveryClock::time_point now) {
    const bool answered = host.echo->answer().has_value();
    if (!answered && now < host.echo->deadline()) return;
    host.echo.reset();
    host.stage = Stage::Done;
    // A host silent to the echo is the scan's to pass by, or to probe itself should its
    // own echo request find it.
    if (!answered || session_->visiting(*host.address)) return;
    startProbe(host);
}

void LookAhead::startProbe(Host& host) {
    host.probe = std::make_unique<SmbServerProbe>(*host.address, kAheadWaits);
    host.stage = Stage::Probing;
}

void LookAhead::probed(Host& host) {
    const bool connected = host.probe->connected();
    SmbProbe answer = host.probe->take();
    host.probe.reset();
    host.stage = Stage::Done;
    // A host out of reach of the quick connect is the scan's to probe with its own waits;
    // one the scan is visiting already is the scan's too.
    if ((answer.answer == SmbAnswer::Silent && !connected) || session_->visiting(*host.address)) return;
    std::shared_ptr<HostVisit> visit = session_->keepAhead(*host.address, std::move(answer), host.name);
    if (visit->answer() != SmbAnswer::Answers) return;
    // The logon and the share list go on in later turns, as the server answers.
    visit->listSharesAhead(DiscoveryClock::now(), keepsRoom());
    if (visit->sharesAheadUnderWay()) host.stage = Stage::Listing;
}

void LookAhead::advance(DiscoveryClock::time_point now) {
    // A wait made below runs the loop, whose turn may come back here: that turn is left
    // out, this one goes on.
    if (advancing_) return;
    advancing_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } const done{advancing_};
    std::size_t running = underWay();
    std::size_t queries = names_->queriesUnderWay();
    for (Host& host : hosts_) {
        switch (host.stage) {
        case Stage::Resolving: resolved(host); break;
        case Stage::Echoing: echoed(host, now); break;
        case Stage::Probing:
            if (host.probe->done()) probed(host);
            break;
        case Stage::Listing:
            if (std::shared_ptr<HostVisit> visit = session_->waitingAhead(*host.address)) {
                if (host.heard) visit->carrySharesAhead(now, keepsRoom());
                if (!visit->sharesAheadUnderWay()) host.stage = Stage::Done;
            } else {
                host.stage = Stage::Done;
            }
            host.heard = false;
            break;
        case Stage::Waiting:
        case Stage::Done: break;
        }
        if (host.stage != Stage::Waiting) continue;
        // Room for one more?
        if (running >= kUnderWayAtMost || session_->keptAhead() >= kKeptAtMost) continue;
        if (!host.address) {
            if (queries >= kQueriesAtMost) continue;
            host.stage = Stage::Resolving;
            names_->start(host.name);
            ++running;
            ++queries;
            resolved(host);
            if (host.stage != Stage::Resolving) --running;
            if (host.stage != Stage::Waiting) continue;
        }
        if (session_->visiting(*host.address)) {
            host.stage = Stage::Done;
            continue;
        }
        startEcho(host, now);
        if (host.stage != Stage::Done) ++running;
    }
    // Hosts done and behind every host under way are of no more use.
    while (!hosts_.empty() && hosts_.front().stage == Stage::Done) hosts_.pop_front();
}

void LookAhead::watch(std::vector<net::PollEntry>& entries) {
    watched_.clear();
    for (Host& host : hosts_) {
        const std::size_t before = entries.size();
        if (host.stage == Stage::Echoing) entries.push_back({host.echo->socket(), true, false, false, false, false});
        if (host.stage == Stage::Probing) host.probe->watch(entries);
        if (const std::shared_ptr<HostVisit> visit = listing(host)) {
            bool sending = false;
            const int socket = visit->sharesAheadSocket(sending);
            if (socket >= 0) entries.push_back({socket, true, sending, false, false, false});
        }
        if (entries.size() > before) watched_.emplace_back(&host, entries.size() - before);
    }
}

void LookAhead::ready(std::span<const net::PollEntry> entries, DiscoveryClock::time_point now) {
    if (advancing_) return;
    // Probes hear of their sockets first; every host is then taken as far as it goes.
    for (const auto& [host, count] : watched_) {
        const std::span<const net::PollEntry> mine = entries.first(std::min(count, entries.size()));
        entries = entries.subspan(mine.size());
        if (host->stage == Stage::Echoing && !mine.empty()) hearEcho(*host, mine.front());
        if (host->stage == Stage::Probing) host->probe->ready(mine, now);
        if (host->stage == Stage::Listing)
            host->heard = std::any_of(mine.begin(), mine.end(), [](const net::PollEntry& e) { return e.readable || e.writable; });
    }
    for (Host& host : hosts_)
        if (host.stage == Stage::Probing &&
            std::none_of(watched_.begin(), watched_.end(), [&](const auto& w) { return w.first == &host; }))
            host.probe->ready({}, now);
    watched_.clear();
    advance(now);
}

DiscoveryClock::time_point LookAhead::wakeUp() const {
    DiscoveryClock::time_point wake = DiscoveryClock::time_point::max();
    for (const Host& host : hosts_) {
        // A lookup is told over in the name lookups' turn, which comes before this one.
        if (host.stage == Stage::Echoing) wake = std::min(wake, host.echo->deadline());
        if (host.stage == Stage::Probing) wake = std::min(wake, host.probe->wakeUp());
    }
    return wake;
}

} // namespace platform
