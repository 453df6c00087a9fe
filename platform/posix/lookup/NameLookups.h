#pragma once
// The host names looked up in a walk of the network, and those under way. Lookups go
// the way Windows goes for a computer name, with what discovery learned first: the
// addresses that WS-Discovery and DNS-SD gave in the walk, then the system resolver
// (hosts file, DNS; given 2 s), then a NetBIOS name query on the local networks and a
// multicast DNS query for NAME.local sent together, the first answer winning. For a host
// that the user's credentials are for, the system resolver comes first, and gets its
// full timeouts: an announcement (which any device can send) never replaces its answer,
// so that a device announcing another host's name does not collect that host's logon.
//
// The look-ahead starts the lookups of the names the scan will ask for, many at once on
// the poll loop, whose member this is; the scan's lookup of a name takes up the one
// started ahead, in or under way, and a name that found nothing is not asked again in
// the walk: a stale name costs one query's wait, not one per asker.
#include "platform/HostLookup.h"
#include "platform/discovery/Ipv4Subnet.h"
#include "platform/discovery/LearnedAddresses.h"
#include "platform/discovery/transport/PollLoop.h"
#include "platform/posix/lookup/ResolvedNames.h"
#include "platform/posix/lookup/SystemResolver.h"

#include <netinet/in.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class NameLookups final : public PollClient {
public:
    // Whether credentials are in scope for a host name.
    using Credentialed = std::function<bool(std::string_view name)>;

    // `learned` may be null: then only the name services are asked. `credentialed`
    // empty: no host has credentials. Each name found goes to `resolved`, if any.
    // `resolver` empty: glibc's.
    NameLookups(std::shared_ptr<PollLoop> loop, std::shared_ptr<const LearnedAddresses> learned = nullptr,
                Credentialed credentialed = {}, std::shared_ptr<ResolvedNames> resolved = nullptr,
                SystemResolver resolver = {});
    ~NameLookups() override;
    NameLookups(const NameLookups&) = delete;
    NameLookups& operator=(const NameLookups&) = delete;

    // The addresses of `name`, waiting for them (the loop runs meanwhile).
    std::vector<Ipv4Address> lookup(const std::string& name);
    // Begins looking `name` up without waiting, unless it is in or under way.
    void start(const std::string& name);
    // What a lookup begun found: nothing while it is under way or never begun.
    std::optional<std::vector<Ipv4Address>> found(const std::string& name) const;
    // Names under way, with the system resolver or on the local networks.
    std::size_t queriesUnderWay() const;
    // A new walk: what was found goes, and the queries under way with it; the local
    // networks are taken again with the next query, and the resolver is given its wait
    // again.
    void forget();

    void watch(std::vector<net::PollEntry>& entries) override;
    void ready(std::span<const net::PollEntry> entries, DiscoveryClock::time_point now) override;
    bool busy(DiscoveryClock::time_point now) const override;
    DiscoveryClock::time_point wakeUp() const override;

private:
    class LocalQuery;
    // Where local queries go: the broadcast addresses (NetBIOS) and the interfaces
    // (multicast DNS).
    struct LocalNetworks {
        std::vector<sockaddr_in> broadcasts;
        std::vector<Ipv4Subnet> interfaces;
    };
    struct Lookup {
        std::optional<std::vector<Ipv4Address>> found;
        // Under way with the system resolver, for resolverWait() from when it was asked.
        std::unique_ptr<ResolverQuery> resolving;
        DiscoveryClock::time_point resolverAsked;
        std::shared_ptr<LocalQuery> query; // under way on the local networks
    };

    // What discovery learned of `name`, where it may serve.
    std::optional<Ipv4Address> learnedFirst(std::string_view name) const;
    // How long the system resolver is given for `name`.
    DiscoveryClock::duration resolverWait(std::string_view name) const;
    void settle(const std::string& name, Lookup& lookup, std::vector<Ipv4Address> found);
    // Goes on from the system resolver's answer, once it is in or overdue.
    void afterResolver(const std::string& name, Lookup& lookup, DiscoveryClock::time_point now);

    std::shared_ptr<PollLoop> loop_;
    std::shared_ptr<const LearnedAddresses> learned_;
    Credentialed credentialed_;
    std::shared_ptr<ResolvedNames> resolved_;
    SystemResolver resolver_;
    std::map<std::string, Lookup> lookups_;
    // Taken once a walk, with its first local query.
    std::optional<LocalNetworks> networks_;
    // The system resolver let a name run out its wait in this walk.
    bool resolverSilent_ = false;
    // The queries of the loop's turn and how many entries each watched: a query begun or
    // dropped before its turn ends shifts none of the others' entries.
    std::vector<std::pair<std::shared_ptr<LocalQuery>, std::size_t>> watched_;
    PollLoop::Membership membership_;
};

} // namespace platform
