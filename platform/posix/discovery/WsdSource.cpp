/*
 * Finds devices by WS-Discovery and fetches their metadata over HTTP, all from one poll loop. The
 * constructor multicasts a Probe; ready() hands each reply to exchange_, which answers with
 * Resolves to multicast and metadata Gets to make. Gets are queued by start(), connected in the
 * next watch() and carried on in ready() until they finish or run out of time. watch() and ready()
 * must alternate, since ready() matches its descriptors to the order watch() laid out.
 */
#include "platform/posix/discovery/WsdSource.h"

#include "platform/discovery/WsdMessages.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <random>

namespace platform {
namespace {

// A Get answers in a few milliseconds; a device that takes longer than this is left out.
constexpr std::chrono::milliseconds kFetchBudget{500};
// ResolveMatches come within milliseconds; past this a Resolve is not waited for.
constexpr std::chrono::milliseconds kResolveWait{300};
// Gets in flight at once: a careful client's load on the network.
constexpr std::size_t kMaxFetchesInFlight = 8;

// Makes a random version 4 UUID in urn form; exchange_ is given this function as its source of
// identifiers. The 16 bytes are filled in four draws of 4 bytes.
std::string randomUuid() {
    static std::random_device random;
    std::array<std::uint8_t, 16> bytes{};
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        const std::uint32_t r = random();
        std::memcpy(bytes.data() + i, &r, 4);
    }
    // Only the marker bits are replaced: 0xB7 in byte 6 becomes 0x47, and 0x2A in byte 8 becomes
    // 0xAA.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80); // variant 1
    char text[64];
    std::snprintf(text, sizeof text,
                  "urn:uuid:%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", bytes[0], bytes[1],
                  bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10], bytes[11],
                  bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

} // namespace

// One metadata Get over its own TCP connection.
struct WsdSource::Fetch {
    WsdFetch request;
    // Empty while the fetch is queued and again once it is done.
    UniqueFd fd;
    // Bytes of the request already written; reading starts when this reaches the request's size.
    std::size_t sent = 0;
    std::string received;
    // Set when the fetch is queued and again when its connection is started.
    DiscoveryClock::time_point deadline;
    bool done = false;
};

WsdSource::WsdSource(const std::vector<in_addr>& interfaces, XmlParser& xml)
    : sockets_(interfaces), exchange_(xml, randomUuid) {
    sockets_.multicast(exchange_.probe(), WSD_MULTICAST_ADDRESS.data(), WSD_PORT);
}

// Defined here because destroying a Fetch needs its complete type.
WsdSource::~WsdSource() = default;

// Only queues the request; watch() opens the connection. Finished fetches stay in the list and
// count towards the limit, which therefore bounds all fetches of this source and not just the open
// ones.
void WsdSource::start(const WsdFetch& request, DiscoveryClock::time_point now) {
    if (fetches_.size() >= WSD_MAX_ENDPOINTS) return;
    auto fetch = std::make_unique<Fetch>();
    fetch->request = request;
    fetch->deadline = now + kFetchBudget;
    fetches_.push_back(std::move(fetch));
}

// Besides listing descriptors this expires overdue fetches and connects queued ones. The UDP
// sockets must come first, as ready() splits its results at their number.
void WsdSource::watch(std::vector<pollfd>& fds) {
    sockets_.watch(fds);
    const DiscoveryClock::time_point now = DiscoveryClock::now();
    std::size_t inFlight = 0;
    for (const auto& fetch : fetches_) {
        if (fetch->done) continue;
        // Applies to queued fetches too: one that has found no free slot within its 500 ms is
        // given up without connecting.
        if (now >= fetch->deadline) {
            fetch->done = true;
            fetch->fd = UniqueFd();
            continue;
        }
        // Fetches are connected in list order, so open ones precede queued ones and inFlight has
        // counted them all by the time a queued one is reached. Of ten new fetches eight connect
        // and two wait until one finishes.
        if (!fetch->fd && inFlight < kMaxFetchesInFlight) {
            // Connect now; the budget counts from here.
            fetch->deadline = now + kFetchBudget;
            fetch->fd = UniqueFd(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(fetch->request.target.port);
            std::memcpy(&to.sin_addr.s_addr, fetch->request.target.address.data(), 4);
            if (!fetch->fd || (::connect(fetch->fd.get(), reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0 &&
                               errno != EINPROGRESS)) {
                fetch->done = true;
                fetch->fd = UniqueFd();
                continue;
            }
        }
        if (!fetch->fd) continue;
        ++inFlight;
        // Writable also signals the end of the connection attempt, so no separate connecting state
        // is needed.
        const bool sending = fetch->sent < fetch->request.request.size();
        fds.push_back({fetch->fd.get(), static_cast<short>(sending ? POLLOUT : POLLIN), 0});
    }
}

void WsdSource::ready(std::span<const pollfd> fds, DiscoveryClock::time_point now) {
    // The first entries belong to the UDP sockets, the rest to the fetches.
    const std::size_t udp = std::min(fds.size(), sockets_.size());
    sockets_.receive(fds.first(udp), WSD_MAX_DATAGRAM,
                     [&](std::size_t index, std::span<const std::uint8_t> datagram, const sockaddr_in& from) {
                         const WsdExchange::Reaction reaction = exchange_.received(
                             std::string_view(reinterpret_cast<const char*>(datagram.data()), datagram.size()),
                             ipv4Of(from));
                         sockaddr_in group{};
                         group.sin_family = AF_INET;
                         group.sin_port = htons(WSD_PORT);
                         ::inet_pton(AF_INET, WSD_MULTICAST_ADDRESS.data(), &group.sin_addr);
                         for (const std::string& resolve : reaction.multicast) {
                             // A Resolve leaves through the socket its cause arrived on, since the
                             // device was heard on that interface.
                             sockets_.send(index, resolve, group);
                             lastResolve_ = now;
                         }
                         // These have no descriptor yet, so the loop below skips them in this
                         // turn.
                         for (const WsdFetch& fetch : reaction.fetches) start(fetch, now);
                     });

    // Advances only past entries that belong to a fetch, keeping the list and the descriptors in
    // step while done and queued fetches are skipped.
    std::size_t at = udp;
    for (const auto& fetch : fetches_) {
        if (fetch->done || !fetch->fd) continue;
        // Fetches connected in watch() after the descriptors were laid out have none.
        if (at >= fds.size() || fds[at].fd != fetch->fd.get()) continue;
        const short revents = fds[at++].revents;
        if (revents == 0) continue;
        bool finished = false;
        if (fetch->sent < fetch->request.request.size()) {
            const ssize_t wrote = ::send(fetch->fd.get(), fetch->request.request.data() + fetch->sent,
                                         fetch->request.request.size() - fetch->sent, MSG_NOSIGNAL);
            // A refused or failed connection shows up here as a send error, and the fetch ends
            // without a result.
            if (wrote < 0 && errno != EAGAIN && errno != EINTR) finished = true;
            if (wrote > 0) fetch->sent += static_cast<std::size_t>(wrote);
        } else {
            std::array<char, 8192> buffer;
            const ssize_t got = ::recv(fetch->fd.get(), buffer.data(), buffer.size(), 0);
            const bool closed = got == 0;
            if (got < 0 && errno != EAGAIN && errno != EINTR) finished = true;
            if (got > 0) fetch->received.append(buffer.data(), static_cast<std::size_t>(got));
            // Everything received so far is parsed again after each read. The closed flag tells
            // the parser that no more will come, which matters for a body that ends with the
            // connection.
            const HttpResponse response = readHttpResponse(fetch->received, closed);
            if (response.progress == HttpProgress::Complete && response.status == 200)
                exchange_.fetched(fetch->request, response.body);
            // Ends the fetch on a complete or unusable response, and on a close in any case, as an
            // incomplete one can no longer grow.
            if (response.progress != HttpProgress::Incomplete || closed) finished = true;
        }
        if (finished) {
            fetch->done = true;
            fetch->fd = UniqueFd();
        }
    }
}

// Stays true for 300 ms after the last Resolve, so that its answer can still bring new fetches,
// and for as long as a fetch is queued or open.
bool WsdSource::busy(DiscoveryClock::time_point now) const {
    return now < lastResolve_ + kResolveWait ||
           std::any_of(fetches_.begin(), fetches_.end(), [](const auto& f) { return !f->done; });
}

// Wakes the loop at the nearest deadline so that the following watch() can drop the overdue fetch
// and use its slot. Queued fetches are left out, as they wait for a slot. The loop asks after
// watch(), so deadlines set there are already included.
DiscoveryClock::time_point WsdSource::wakeUp() const {
    DiscoveryClock::time_point wake = DiscoveryClock::time_point::max();
    if (DiscoveryClock::now() < lastResolve_ + kResolveWait) wake = lastResolve_ + kResolveWait;
    for (const auto& fetch : fetches_)
        if (!fetch->done && fetch->fd) wake = std::min(wake, fetch->deadline);
    return wake;
}

} // namespace platform
