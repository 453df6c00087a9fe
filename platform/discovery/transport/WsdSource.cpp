/*
 * Finds devices by WS-Discovery: the constructor multicasts a Probe, and ready() feeds each
 * datagram that comes back to exchange_, which answers with Resolves to multicast and metadata
 * Gets to fetch. Each Get is a small HTTP exchange over its own TCP connection, begun and timed
 * out in watch() and moved on in ready(), and its body goes back to exchange_. Both methods must
 * go through the UDP sockets first and then the Gets in list order, since entries are matched to
 * Gets by position.
 */
#include "platform/discovery/transport/WsdSource.h"

#include "platform/discovery/WsdMessages.h"

#include <algorithm>
#include <array>
#include <cstdio>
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

const net::Endpoint kGroup{WSD_MULTICAST_GROUP, WSD_PORT};

// Four 32-bit draws fill the 16 bytes, then the version and variant bits are forced: 0xAB in byte
// 6 becomes 0x4B, 0xFF in byte 8 becomes 0xBF. The text takes 45 characters, which fits the
// buffer.
std::string randomUuid() {
    static std::random_device random;
    std::array<std::uint8_t, 16> bytes{};
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        const std::uint32_t r = random();
        std::memcpy(bytes.data() + i, &r, 4);
    }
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
    net::Socket socket;
    std::size_t sent = 0;
    std::string received;
    DiscoveryClock::time_point deadline;
    // Not done and without a socket, a Get waits for its turn; with a socket it is in flight. Once
    // done it stays in the list and is passed over.
    bool done = false;
};

WsdSource::WsdSource(const std::vector<Ipv4Subnet>& interfaces, XmlParser& xml)
    : sockets_(interfaces), exchange_(xml, randomUuid, interfaces) {
    sockets_.multicast(exchange_.probe(), kGroup);
}

WsdSource::~WsdSource() = default;

void WsdSource::start(const WsdFetch& request, DiscoveryClock::time_point now) {
    // Finished Gets stay in the list and count here too, so this bounds all the Gets of the
    // source, not just those open.
    if (fetches_.size() >= WSD_MAX_ENDPOINTS) return;
    auto fetch = std::make_unique<Fetch>();
    fetch->request = request;
    fetch->deadline = now + kFetchBudget;
    fetches_.push_back(std::move(fetch));
}

void WsdSource::watch(std::vector<net::PollEntry>& entries) {
    sockets_.watch(entries);
    const DiscoveryClock::time_point now = DiscoveryClock::now();
    std::size_t inFlight = 0;
    for (const auto& fetch : fetches_) {
        if (fetch->done) continue;
        // This also drops a Get that has waited its whole budget for a free place.
        if (now >= fetch->deadline) {
            fetch->done = true;
            fetch->socket = net::Socket();
            continue;
        }
        // Gets connect in list order, so those in flight stand before those waiting and the count
        // made on the way is right. With nine queued, the ninth connects in the first turn after
        // one of the eight is done.
        if (!fetch->socket && inFlight < kMaxFetchesInFlight) {
            // Connect now; the budget counts from here.
            fetch->deadline = now + kFetchBudget;
            fetch->socket = net::connectTcp({fetch->request.target.address, fetch->request.target.port});
            if (!fetch->socket) {
                fetch->done = true;
                continue;
            }
        }
        if (!fetch->socket) continue;
        ++inFlight;
        const bool sending = fetch->sent < fetch->request.request.size();
        entries.push_back({fetch->socket.id(), !sending, sending, false, false, false});
    }
}

void WsdSource::ready(std::span<const net::PollEntry> entries, DiscoveryClock::time_point now) {
    const std::size_t udp = std::min(entries.size(), sockets_.size());
    sockets_.receive(entries.first(udp), WSD_MAX_DATAGRAM,
                     [&](std::size_t index, std::span<const std::uint8_t> datagram, const net::Endpoint& from) {
                         const WsdExchange::Reaction reaction = exchange_.received(
                             std::string_view(reinterpret_cast<const char*>(datagram.data()), datagram.size()),
                             from.address);
                         for (const std::string& resolve : reaction.multicast) {
                             // The Resolve goes out only through the socket that heard the device,
                             // not through every interface.
                             sockets_.send(index, resolve, kGroup);
                             lastResolve_ = now;
                         }
                         for (const WsdFetch& fetch : reaction.fetches) start(fetch, now);
                     });

    std::size_t at = udp;
    for (const auto& fetch : fetches_) {
        // Skips the same Gets that watch() gave no entry, which keeps `at` in step with the list.
        if (fetch->done || !fetch->socket) continue;
        // Fetches that start() added after the entries were laid out have none yet.
        if (at >= entries.size() || entries[at].socket != fetch->socket.id()) continue;
        // The entry is used up even when nothing is ready on it; otherwise the Gets after it would
        // find no match.
        const net::PollEntry& entry = entries[at++];
        if (!entry.readable && !entry.writable) continue;
        bool finished = false;
        std::size_t moved = 0;
        // One send or one receive per turn. If 400 of 600 bytes were taken, the next turn sends on
        // from byte 400, and reading begins only once all are out.
        if (fetch->sent < fetch->request.request.size()) {
            const net::Transfer sent =
                net::sendSome(fetch->socket, std::string_view(fetch->request.request).substr(fetch->sent), moved);
            fetch->sent += moved;
            finished = sent == net::Transfer::Failed || sent == net::Transfer::Closed;
        } else {
            std::array<char, 8192> buffer;
            const net::Transfer got = net::receiveSome(fetch->socket, buffer, moved);
            fetch->received.append(buffer.data(), moved);
            const bool closed = got == net::Transfer::Closed;
            // All the text received so far is parsed again after each read; `closed` tells the
            // parser that no more will follow.
            const HttpResponse response = readHttpResponse(fetch->received, closed);
            if (response.progress == HttpProgress::Complete && response.status == 200)
                exchange_.fetched(fetch->request, response.body);
            // A complete answer with a status other than 200 ends the Get too, but its body is not
            // passed on.
            finished = got == net::Transfer::Failed || closed || response.progress != HttpProgress::Incomplete;
        }
        if (finished) {
            fetch->done = true;
            fetch->socket = net::Socket();
        }
    }
}

bool WsdSource::busy(DiscoveryClock::time_point now) const {
    // Each Resolve sent starts the wait anew: one sent at 600 ms keeps the source busy until 900
    // at the latest, and less if exchange_ has nothing left to resolve. Gets still waiting to
    // connect count as busy as well.
    return (exchange_.resolving() && now < lastResolve_ + kResolveWait) ||
           std::any_of(fetches_.begin(), fetches_.end(), [](const auto& f) { return !f->done; });
}

void WsdSource::held(DiscoveryClock::duration away) {
    // A Get waiting to connect, or whose answer came while the thread was away, is not
    // dropped for lateness that was not its own.
    for (const auto& fetch : fetches_)
        if (!fetch->done) fetch->deadline += away;
}

DiscoveryClock::time_point WsdSource::wakeUp() const {
    DiscoveryClock::time_point wake = DiscoveryClock::time_point::max();
    // A wait that has run out is left out, since a moment in the past would make the loop poll
    // without pause.
    if (exchange_.resolving() && DiscoveryClock::now() < lastResolve_ + kResolveWait)
        wake = lastResolve_ + kResolveWait;
    // Gets without a socket need no wake-up: they wait for one in flight to end, and the next
    // watch() connects them.
    for (const auto& fetch : fetches_)
        if (!fetch->done && fetch->socket) wake = std::min(wake, fetch->deadline);
    return wake;
}

} // namespace platform
