/*
 * Browses DNS-SD for _smb._tcp services through Avahi and collects the name and IPv4 address of
 * the hosts that offer them. Avahi runs inside the caller's poll loop: it registers its
 * descriptors and timers through poll_, watch() lists the descriptors, and after the poll ready()
 * runs the callbacks that are due, while wakeUp() tells when the next timer falls. A service found
 * by browsed() gets a resolver, whose answer arrives in resolved(); resolving_ counts the lookups
 * between the two, and busy() reads it.
 */
#include "platform/posix/discovery/AvahiSource.h"

#include "platform/discovery/HostNames.h"
#include "platform/posix/discovery/AvahiLibrary.h"

#include <poll.h>
#include <sys/time.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

// Avahi's opaque watch and timeout, as our loop keeps them.
struct AvahiWatch {
    platform::AvahiSource* owner;
    int fd;
    AvahiWatchEvent events;
    // Holds the poll result only while the callback runs; ready() clears it afterwards.
    AvahiWatchEvent happened;
    AvahiWatchCallback callback;
    void* userdata;
    // Marks a freed watch instead of deleting it, because Avahi may free a watch from inside a
    // callback while ready() is still walking the list.
    bool dead;
};

struct AvahiTimeout {
    platform::AvahiSource* owner;
    // Empty means disarmed: the timeout stays listed but does not fire until timeoutUpdate gives
    // it a time.
    std::optional<platform::DiscoveryClock::time_point> when;
    AvahiTimeoutCallback callback;
    void* userdata;
    bool dead;
};

namespace platform {
namespace {

// Instances followed in one search, as for our own query.
constexpr int kMaxResolving = 64;
constexpr std::size_t kMaxHosts = 64;

// Avahi gives wall-clock times, the loop runs on DiscoveryClock, so only the distance from now is
// carried over. At 100.9 s a timeout for 102.1 s gives 2 s minus 800000 µs, 1.2 s ahead. A time
// already past gives a point before now, which is due at once; null disarms.
std::optional<DiscoveryClock::time_point> steadyTime(const timeval* tv) {
    if (!tv) return std::nullopt;
    timeval now{};
    ::gettimeofday(&now, nullptr);
    const auto ahead = std::chrono::seconds(tv->tv_sec - now.tv_sec) + std::chrono::microseconds(tv->tv_usec - now.tv_usec);
    return DiscoveryClock::now() + std::chrono::duration_cast<DiscoveryClock::duration>(ahead);
}

// The first label of a host name such as nas2.local, if it is a plain name.
std::optional<std::string> hostLabel(const char* hostName) {
    if (!hostName) return std::nullopt;
    const std::string_view name(hostName);
    const std::string_view label = name.substr(0, name.find('.'));
    if (label.empty() || label.size() > 63) return std::nullopt;
    // The cast to unsigned keeps the bytes of non-ASCII UTF-8 letters, negative where char is
    // signed, from counting as control characters.
    const bool plain = std::none_of(label.begin(), label.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F || c == '\\' || c == '/';
    });
    if (!plain) return std::nullopt;
    return std::string(label);
}

} // namespace

struct AvahiSource::Events {
    static AvahiSource& of(const AvahiPoll* api) { return *static_cast<AvahiSource*>(api->userdata); }

    static AvahiWatch* watchNew(const AvahiPoll* api, int fd, AvahiWatchEvent event, AvahiWatchCallback callback,
                                void* userdata) {
        AvahiSource& self = of(api);
        // Avahi holds on to the returned pointer, so each watch is allocated on its own and stays
        // put when the vector grows.
        self.watches_.push_back(std::make_unique<AvahiWatch>(AvahiWatch{&self, fd, event, {}, callback, userdata, false}));
        return self.watches_.back().get();
    }
    static void watchUpdate(AvahiWatch* w, AvahiWatchEvent event) { w->events = event; }
    static AvahiWatchEvent watchGetEvents(AvahiWatch* w) { return w->happened; }
    static void watchFree(AvahiWatch* w) { w->dead = true; }

    static AvahiTimeout* timeoutNew(const AvahiPoll* api, const timeval* tv, AvahiTimeoutCallback callback,
                                    void* userdata) {
        AvahiSource& self = of(api);
        self.timeouts_.push_back(
            std::make_unique<AvahiTimeout>(AvahiTimeout{&self, steadyTime(tv), callback, userdata, false}));
        return self.timeouts_.back().get();
    }
    static void timeoutUpdate(AvahiTimeout* t, const timeval* tv) { t->when = steadyTime(tv); }
    static void timeoutFree(AvahiTimeout* t) { t->dead = true; }

    static void client(AvahiClient*, AvahiClientState state, void* userdata) {
        if (state == AVAHI_CLIENT_FAILURE || state == AVAHI_CLIENT_S_COLLISION)
            static_cast<AvahiSource*>(userdata)->failed_ = true;
    }

    static void browsed(AvahiServiceBrowser*, AvahiIfIndex interface, AvahiProtocol protocol, AvahiBrowserEvent event,
                        const char* name, const char* type, const char* domain, AvahiLookupResultFlags, void* userdata) {
        AvahiSource& self = *static_cast<AvahiSource*>(userdata);
        switch (event) {
        case AVAHI_BROWSER_NEW:
            // An instance that arrives while 64 lookups are open is passed over, not queued. The
            // count rises only when a resolver was really made, since resolved() takes one off for
            // each.
            if (self.resolving_ >= kMaxResolving) break;
            if (self.avahi_.serviceResolverNew(self.client_, interface, protocol, name, type, domain, AVAHI_PROTO_INET,
                                               static_cast<AvahiLookupFlags>(0), resolved, &self))
                ++self.resolving_;
            break;
        case AVAHI_BROWSER_ALL_FOR_NOW: self.allForNow_ = true; break;
        case AVAHI_BROWSER_FAILURE: self.failed_ = true; break;
        default: break;
        }
    }

    static void resolved(AvahiServiceResolver* resolver, AvahiIfIndex, AvahiProtocol, AvahiResolverEvent event,
                         const char*, const char*, const char*, const char* hostName, const AvahiAddress* address,
                         uint16_t, AvahiStringList*, AvahiLookupResultFlags, void* userdata) {
        AvahiSource& self = *static_cast<AvahiSource*>(userdata);
        if (event == AVAHI_RESOLVER_FOUND && address && address->proto == AVAHI_PROTO_INET &&
            self.hosts_.size() < kMaxHosts) {
            const std::optional<std::string> name = hostLabel(hostName);
            // A host announced more than once, say on two interfaces, is kept once, with the
            // address that was resolved first.
            const bool known = name && std::any_of(self.hosts_.begin(), self.hosts_.end(), [&](const DiscoveredHost& h) {
                                   return sameHostName(h.name, *name);
                               });
            if (name && !known) {
                DiscoveredHost host;
                host.name = *name;
                std::memcpy(host.address.data(), &address->data.ipv4.address, host.address.size());
                self.hosts_.push_back(std::move(host));
            }
        }
        // Reached on failure and on unusable names too. Freeing the resolver after its first
        // answer keeps it from reporting again and being counted off twice.
        --self.resolving_;
        self.avahi_.serviceResolverFree(resolver);
    }
};

AvahiSource::AvahiSource(const AvahiLibrary& avahi) : avahi_(avahi) {
    // Avahi's callbacks find their way back through this address, so the object must not move
    // while the client lives.
    poll_.userdata = this;
    poll_.watch_new = Events::watchNew;
    poll_.watch_update = Events::watchUpdate;
    poll_.watch_get_events = Events::watchGetEvents;
    poll_.watch_free = Events::watchFree;
    poll_.timeout_new = Events::timeoutNew;
    poll_.timeout_update = Events::timeoutUpdate;
    poll_.timeout_free = Events::timeoutFree;
}

std::unique_ptr<AvahiSource> AvahiSource::start() {
    const AvahiLibrary* avahi = AvahiLibrary::get();
    if (!avahi) return nullptr;
    std::unique_ptr<AvahiSource> source(new AvahiSource(*avahi));
    int error = 0;
    // Without AVAHI_CLIENT_NO_FAIL the call fails at once when no daemon runs.
    source->client_ = avahi->clientNew(&source->poll_, static_cast<AvahiClientFlags>(0), Events::client, source.get(), &error);
    // The state callback can run inside clientNew, so a failure may be recorded although a client
    // came back. The destructor then frees that client.
    if (!source->client_ || source->failed_) return nullptr;
    if (!avahi->serviceBrowserNew(source->client_, AVAHI_IF_UNSPEC, AVAHI_PROTO_INET, "_smb._tcp", nullptr,
                                  static_cast<AvahiLookupFlags>(0), Events::browsed, source.get()))
        return nullptr;
    return source;
}

// Freeing the client calls back into watchFree and timeoutFree; the lists are still alive then, as
// members are destroyed after this body.
AvahiSource::~AvahiSource() {
    // Frees the browser and the resolvers still open with it.
    if (client_) avahi_.clientFree(client_);
}

// Entry i added here belongs to watched_[i]. ready() must get just these entries in this order,
// and watch() must run again before the next ready(), which may have deleted watches that watched_
// still points to.
void AvahiSource::watch(std::vector<net::PollEntry>& entries) {
    watched_.clear();
    for (const auto& w : watches_) {
        if (w->dead) continue;
        entries.push_back({w->fd, (w->events & AVAHI_WATCH_IN) != 0, (w->events & AVAHI_WATCH_OUT) != 0, false, false, false});
        watched_.push_back(w.get());
    }
}

void AvahiSource::ready(std::span<const net::PollEntry> entries, DiscoveryClock::time_point now) {
    for (std::size_t i = 0; i < entries.size() && i < watched_.size(); ++i) {
        AvahiWatch* w = watched_[i];
        const int happened = (entries[i].readable ? POLLIN : 0) | (entries[i].writable ? POLLOUT : 0);
        // A callback earlier in this pass may have freed this watch.
        if (w->dead || happened == 0) continue;
        // The cast works because Avahi defines its watch events with the values of the poll flags.
        w->happened = static_cast<AvahiWatchEvent>(happened);
        w->callback(w, w->fd, w->happened, w->userdata);
        w->happened = static_cast<AvahiWatchEvent>(0);
    }
    // Callbacks may add timeouts: walk by index.
    for (std::size_t i = 0; i < timeouts_.size(); ++i) {
        AvahiTimeout* t = timeouts_[i].get();
        if (t->dead || !t->when || *t->when > now) continue;
        // Disarmed before the call, because the callback may set a new time, which a later reset
        // would wipe out.
        t->when.reset();
        t->callback(t, t->userdata);
    }
    // Dead entries go only now, when both walks are over and no callback is running on them.
    std::erase_if(watches_, [](const auto& w) { return w->dead; });
    std::erase_if(timeouts_, [](const auto& t) { return t->dead; });
}

// The end of browsing alone is not enough: with two lookups still open the search stays busy until
// both have answered. A failure ends it at once.
bool AvahiSource::busy(DiscoveryClock::time_point) const { return !failed_ && (!allForNow_ || resolving_ > 0); }

// With no timeout armed this is time_point::max(), meaning that only a descriptor can call for
// attention.
DiscoveryClock::time_point AvahiSource::wakeUp() const {
    DiscoveryClock::time_point wake = DiscoveryClock::time_point::max();
    for (const auto& t : timeouts_)
        if (!t->dead && t->when) wake = std::min(wake, *t->when);
    return wake;
}

} // namespace platform
