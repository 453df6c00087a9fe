#include "platform/posix/lookup/PosixHostLookup.h"

#include "platform/discovery/transport/MdnsHostQuery.h"
#include "platform/posix/interfaces/BroadcastAddresses.h"
#include "platform/posix/netbios/NetbiosQuery.h"

#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <utility>

namespace platform {
namespace {

// The NetBIOS and the mDNS query together take at most this.
constexpr std::chrono::milliseconds kLocalQueryWait{1000};

// The IPv4 addresses the system resolver gives, in its order, each once.
std::vector<Ipv4Address> resolve(const char* name) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (::getaddrinfo(name, nullptr, &hints, &list) != 0) return {};
    const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owner(list, &freeaddrinfo);
    std::vector<Ipv4Address> out;
    for (const addrinfo* a = list; a; a = a->ai_next) {
        if (a->ai_family != AF_INET || a->ai_addrlen < sizeof(sockaddr_in)) continue;
        Ipv4Address address;
        std::memcpy(address.data(), &reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr, address.size());
        if (std::find(out.begin(), out.end(), address) == out.end()) out.push_back(address);
    }
    return out;
}

// Asks the local networks by NetBIOS and by multicast DNS at once; the first answer wins.
std::optional<Ipv4Address> queryLocalNetworks(const char* name) {
    NetbiosNameQuery netbios(name, localBroadcastAddresses(NETBIOS_NAME_PORT), kLocalQueryWait);
    MdnsHostQuery mdns(name, net::multicastInterfaces(), kLocalQueryWait);
    PollClient* clients[] = {&netbios, &mdns};
    const DiscoveryClock::time_point now = DiscoveryClock::now();
    runPollLoop(clients, now, now + kLocalQueryWait, [&] { return netbios.answer() || mdns.answer(); });
    return netbios.answer() ? netbios.answer() : mdns.answer();
}

} // namespace

PosixHostLookup::PosixHostLookup(std::shared_ptr<const LearnedAddresses> learned, Credentialed credentialed,
                                 std::shared_ptr<ResolvedNames> resolved)
    : learned_(std::move(learned)), credentialed_(std::move(credentialed)), resolved_(std::move(resolved)) {}

std::vector<Ipv4Address> PosixHostLookup::lookup(const char* name) {
    if (!name) return {};
    std::vector<Ipv4Address> found = find(name);
    if (resolved_ && !found.empty()) resolved_->note(name, found.front());
    return found;
}

std::vector<Ipv4Address> PosixHostLookup::find(const char* name) const {
    const std::optional<Ipv4Address> known = learned_ ? learned_->addressOf(name) : std::nullopt;
    const bool resolverFirst = credentialed_ && credentialed_(name);
    if (known && !resolverFirst) return {*known};
    std::vector<Ipv4Address> found = resolve(name);
    if (!found.empty()) return found;
    if (known) return {*known};
    if (const std::optional<Ipv4Address> answer = queryLocalNetworks(name)) found.push_back(*answer);
    return found;
}

} // namespace platform
