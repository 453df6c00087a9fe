#include "platform/posix/lookup/NameLookups.h"

#include "platform/discovery/transport/MdnsHostQuery.h"
#include "platform/posix/interfaces/BroadcastAddresses.h"
#include "platform/posix/netbios/NetbiosQuery.h"

#include <arpa/inet.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

namespace platform {
namespace {

// The NetBIOS and the mDNS query together take at most this.
constexpr std::chrono::milliseconds kLocalQueryWait{1000};
// The system resolver gets this long before the local networks are asked: a DNS server
// that has not answered by then is taken as silent (glibc would wait out its own
// timeouts, per search domain).
constexpr std::chrono::milliseconds kResolverWait{2000};
// For a host the user's credentials are for, the resolver's answer is waited for, slow
// or not, up to glibc's own timeouts (5 s, twice, for the name and its search domain):
// an address announced meanwhile must not take the logon.
constexpr std::chrono::milliseconds kCredentialedResolverWait{30000};
// How often a lookup looks whether the system resolver has answered (and whether its
// wait is over).
constexpr std::chrono::milliseconds kResolverPoll{10};

} // namespace

// Asks the local networks by NetBIOS and by multicast DNS at once; the first answer wins.
class NameLookups::LocalQuery {
public:
    LocalQuery(const std::string& name, const LocalNetworks& networks)
        : netbios_(name, networks.broadcasts, kLocalQueryWait), mdns_(name, networks.interfaces, kLocalQueryWait) {}

    std::optional<Ipv4Address> answer() const { return netbios_.answer() ? netbios_.answer() : mdns_.answer(); }
    bool done(DiscoveryClock::time_point now) const {
        return answer().has_value() || (!netbios_.busy(now) && !mdns_.busy(now));
    }
    std::array<PollClient*, 2> clients() { return {&netbios_, &mdns_}; }
    std::array<const PollClient*, 2> clients() const { return {&netbios_, &mdns_}; }

private:
    NetbiosNameQuery netbios_;
    MdnsHostQuery mdns_;
};

NameLookups::NameLookups(std::shared_ptr<PollLoop> loop, std::shared_ptr<const LearnedAddresses> learned,
                         Credentialed credentialed, std::shared_ptr<ResolvedNames> resolved, SystemResolver resolver)
    : loop_(std::move(loop)), learned_(std::move(learned)), credentialed_(std::move(credentialed)),
      resolved_(std::move(resolved)), resolver_(resolver ? std::move(resolver) : SystemResolver(askSystemResolver)),
      membership_(loop_->join(*this)) {}

NameLookups::~NameLookups() = default;

std::optional<Ipv4Address> NameLookups::learnedFirst(std::string_view name) const {
    if (!learned_ || (credentialed_ && credentialed_(name))) return std::nullopt;
    return learned_->addressOf(name);
}

DiscoveryClock::duration NameLookups::resolverWait(std::string_view name) const {
    if (credentialed_ && credentialed_(name)) return kCredentialedResolverWait;
    // Once the DNS server has let a name run out its wait in this walk, the others get
    // what the resolver knows at once (the hosts file), as Windows passes over a server
    // that stopped answering: a walk of fifty hosts then does not wait fifty times.
    return resolverSilent_ ? DiscoveryClock::duration::zero() : DiscoveryClock::duration(kResolverWait);
}

void NameLookups::settle(const std::string& name, Lookup& lookup, std::vector<Ipv4Address> found) {
    if (resolved_ && !found.empty()) resolved_->note(name, found.front());
    lookup.found = std::move(found);
    lookup.query.reset();
}

void NameLookups::start(const std::string& name) {
    if (lookups_.contains(name)) return;
    Lookup& lookup = lookups_[name];
    if (const std::optional<Ipv4Address> known = learnedFirst(name)) return settle(name, lookup, {*known});
    // A dotted address is its own answer; glibc would give it only after the names it
    // works on ahead of it.
    if (in_addr numeric{}; inet_pton(AF_INET, name.c_str(), &numeric) == 1) {
        Ipv4Address address;
        std::memcpy(address.data(), &numeric.s_addr, address.size());
        return settle(name, lookup, {address});
    }
    lookup.resolving = resolver_(name);
    lookup.resolverAsked = DiscoveryClock::now();
    afterResolver(name, lookup, DiscoveryClock::now());
}

void NameLookups::afterResolver(const std::string& name, Lookup& lookup, DiscoveryClock::time_point now) {
    std::optional<std::vector<Ipv4Address>> answer = lookup.resolving->answer();
    // The wait is taken anew at each turn: once one name has shown the DNS server silent,
    // the others still with it give up too, rather than each at its own time.
    if (!answer && now < lookup.resolverAsked + resolverWait(name)) return;
    if (!answer) resolverSilent_ = true;
    lookup.resolving.reset();
    std::vector<Ipv4Address> found = answer.value_or(std::vector<Ipv4Address>{});
    if (found.empty() && learned_)
        if (const std::optional<Ipv4Address> known = learned_->addressOf(name)) found.push_back(*known);
    if (!found.empty()) return settle(name, lookup, std::move(found));
    // The interfaces as they are when the walk's first local query goes: asking the
    // system for every name would cost a walk of a large network more than its queries.
    if (!networks_) networks_ = LocalNetworks{localBroadcastAddresses(NETBIOS_NAME_PORT), net::multicastInterfaces()};
    lookup.query = std::make_shared<LocalQuery>(name, *networks_);
}

std::optional<std::vector<Ipv4Address>> NameLookups::found(const std::string& name) const {
    const auto lookup = lookups_.find(name);
    if (lookup == lookups_.end() || !lookup->second.found) return std::nullopt;
    // A name the name services did not know may have been announced since (discovery
    // goes on while the walk looks names up): the announced address then serves, as it
    // does behind the resolver for a host with credentials.
    if (lookup->second.found->empty() && learned_)
        if (const std::optional<Ipv4Address> known = learned_->addressOf(name)) return std::vector<Ipv4Address>{*known};
    return lookup->second.found;
}

std::vector<Ipv4Address> NameLookups::lookup(const std::string& name) {
    std::vector<Ipv4Address> addresses;
    // Discovery may have learned the name since it was first looked up.
    if (const std::optional<Ipv4Address> known = learnedFirst(name)) {
        addresses = {*known};
    } else {
        start(name);
        if (!found(name)) {
            // A moment past the lookup's own waits, for the turn that tells it is over.
            const DiscoveryClock::time_point end =
                DiscoveryClock::now() + resolverWait(name) + kLocalQueryWait + kLocalQueryWait / 10;
            loop_->run({}, end, end, [&] { return found(name).has_value(); });
        }
        addresses = found(name).value_or(std::vector<Ipv4Address>{});
    }
    // What found() gives may be an address announced after the lookup settled.
    if (resolved_ && !addresses.empty()) resolved_->note(name, addresses.front());
    return addresses;
}

std::size_t NameLookups::queriesUnderWay() const {
    return static_cast<std::size_t>(std::count_if(lookups_.begin(), lookups_.end(), [](const auto& entry) {
        return entry.second.resolving || entry.second.query;
    }));
}

void NameLookups::forget() {
    lookups_.clear();
    networks_.reset();
    resolverSilent_ = false;
}

void NameLookups::watch(std::vector<net::PollEntry>& entries) {
    watched_.clear();
    for (auto& [name, lookup] : lookups_) {
        if (!lookup.query) continue;
        const std::size_t before = entries.size();
        for (PollClient* client : lookup.query->clients()) client->watch(entries);
        watched_.emplace_back(lookup.query, entries.size() - before);
    }
}

void NameLookups::ready(std::span<const net::PollEntry> entries, DiscoveryClock::time_point now) {
    std::vector<net::PollEntry> own;
    for (const auto& [query, count] : watched_) {
        std::span<const net::PollEntry> mine = entries.first(std::min(count, entries.size()));
        entries = entries.subspan(mine.size());
        // Within a query the entries split the same way, each client's own first.
        for (PollClient* client : query->clients()) {
            own.clear();
            client->watch(own);
            const std::size_t taken = std::min(own.size(), mine.size());
            client->ready(mine.first(taken), now);
            mine = mine.subspan(taken);
        }
    }
    watched_.clear();
    for (auto& [name, lookup] : lookups_) {
        if (lookup.resolving) afterResolver(name, lookup, now);
        if (lookup.query && lookup.query->done(now)) {
            const std::optional<Ipv4Address> answer = lookup.query->answer();
            settle(name, lookup, answer ? std::vector<Ipv4Address>{*answer} : std::vector<Ipv4Address>{});
        }
    }
}

bool NameLookups::busy(DiscoveryClock::time_point) const { return queriesUnderWay() > 0; }

DiscoveryClock::time_point NameLookups::wakeUp() const {
    DiscoveryClock::time_point wake = DiscoveryClock::time_point::max();
    for (const auto& [name, lookup] : lookups_) {
        // glibc says nothing when its answer is in: it is asked every little while.
        if (lookup.resolving) wake = std::min(wake, DiscoveryClock::now() + kResolverPoll);
        if (lookup.query)
            for (const PollClient* client : lookup.query->clients()) {
                wake = std::min(wake, client->wakeUp());
                // A query that is over by its deadline says so only when asked.
                if (!client->busy(DiscoveryClock::now())) wake = DiscoveryClock::now();
            }
    }
    return wake;
}

} // namespace platform
