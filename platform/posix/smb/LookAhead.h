#pragma once
// The walk's look-ahead: the hosts the scan will visit, visited before it gets to them.
// Their names are looked up, their SMB servers probed and their share lists read, many
// hosts at once, as a member of the one poll loop: whenever the scan waits for anything
// (a lookup, an echo, a share list, a folder) the look-ahead moves on too. A host slow to
// resolve, to answer or to list holds up no other host, and at its turn the scan finds
// what the look-ahead learned: an address or a name that found nothing, a server that
// answered or did not, a share list in or under way (the scan then carries it on over
// the same connection).
//
// A file server is someone else's machine: the look-ahead keeps one connection to a
// host, closed once its share list is in (but for a few kept idle for the scan's folder
// reads), and a bounded number of hosts under way at once. It connects only to hosts
// the scan will list: like the scan, it first sends an echo request and leaves a host
// that gives no answer within the scan's wait to the scan, which passes it by. Where the
// program can make no ICMP socket of its own for it (no datagram sockets allowed, not
// root), a connect that takes longer than that wait stands in for the missing answer.
#include "platform/discovery/transport/PollLoop.h"
#include "platform/posix/icmp/EchoExchange.h"
#include "platform/posix/lookup/NameLookups.h"
#include "platform/posix/smb/SmbAnswerProbe.h"
#include "platform/posix/smb/SmbSession.h"

#include <netinet/in.h>

#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace platform {

class LookAhead final : public PollClient {
public:
    LookAhead(std::shared_ptr<SmbSession> session, std::shared_ptr<NameLookups> names);
    LookAhead(const LookAhead&) = delete;
    LookAhead& operator=(const LookAhead&) = delete;

    // A walk begins: what was ahead of the last one goes, connections and all.
    void begin();
    // A host the scan will visit: by name (the browse list), or by the address discovery
    // gave with it. The scan visits the browse list's hosts first, so one given by name
    // goes after the others given by name but before those given by address, which may
    // come in while the browse list is still read. A host given before is left out.
    void add(const std::string& name);
    void add(in_addr address, const std::string& name);
    // The scan has come to the host at `address`: a probe of it under way is waited for
    // (within the probe's own bounds), so that the scan takes up its answer and
    // connection rather than connecting a second time.
    void awaitProbe(in_addr address);

    void watch(std::vector<net::PollEntry>& entries) override;
    void ready(std::span<const net::PollEntry> entries, DiscoveryClock::time_point now) override;
    bool busy(DiscoveryClock::time_point) const override { return false; }
    DiscoveryClock::time_point wakeUp() const override;

private:
    enum class Stage { Waiting, Resolving, Echoing, Probing, Listing, Done };
    struct Host {
        std::string name;
        std::optional<in_addr> address;
        // Given by discovery with its address, not by the browse list.
        bool announced = false;
        Stage stage = Stage::Waiting;
        std::unique_ptr<EchoExchange> echo;
        std::unique_ptr<SmbServerProbe> probe;
        // Its share list's connection had something in this turn of the loop.
        bool heard = false;
    };

    // Takes each host as far as it can go now and starts the next ones while there is
    // room.
    void advance(DiscoveryClock::time_point now);
    void resolved(Host& host);
    // Sends the host an echo request, or probes it at once where no ICMP socket of the
    // look-ahead's own may be made.
    void startEcho(Host& host, DiscoveryClock::time_point now);
    void hearEcho(Host& host, const net::PollEntry& entry);
    void echoed(Host& host, DiscoveryClock::time_point now);
    void startProbe(Host& host);
    void probed(Host& host);
    // The visit whose share list the look-ahead carries, while the scan has not taken it.
    std::shared_ptr<HostVisit> listing(const Host& host) const;
    std::size_t underWay() const;
    // Whether a visit whose share list comes in may keep its connection for the scan.
    bool keepsRoom() const;

    std::shared_ptr<SmbSession> session_;
    std::shared_ptr<NameLookups> names_;
    // In the scan's order. A list: hosts given by name are put in before those given by
    // address, and the loop's turn keeps pointers to hosts.
    std::list<Host> hosts_;
    std::set<std::string> namesGiven_;
    std::set<std::uint32_t> addressesGiven_;
    // The hosts of the loop's turn and how many entries each watched.
    std::vector<std::pair<Host*, std::size_t>> watched_;
    bool advancing_ = false;
    // Counts the look-ahead's echo requests, for their sequence numbers.
    std::uint16_t nextSequence_ = 0;
    PollLoop::Membership membership_;
};

} // namespace platform
