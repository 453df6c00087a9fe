/*
 * Translates between the system's socket structures and the plain address arrays that the subnet
 * calculation works on. The interface list is copied into values first, so nothing returned points
 * into memory that getifaddrs allocated.
 */
#include "platform/posix/interfaces/BroadcastAddresses.h"

#include "platform/posix/interfaces/SubnetBroadcast.h"

#include <ifaddrs.h>
#include <net/if.h>

#include <cstring>
#include <memory>

namespace platform {
namespace {

Ipv4Address addressOf(const sockaddr* from) {
    Ipv4Address out{};
    // Copied byte for byte: sin_addr is in network order, so the first array element is the first
    // number of the dotted address.
    std::memcpy(out.data(), &reinterpret_cast<const sockaddr_in*>(from)->sin_addr, out.size());
    return out;
}

// Every IPv4 address of every interface, as getifaddrs lists them.
std::vector<InterfaceAddress> interfaceAddresses() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return {};
    // Frees the whole list on every way out, including an exception from push_back.
    const std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> owner(list, &freeifaddrs);
    std::vector<InterfaceAddress> out;
    for (const ifaddrs* i = list; i; i = i->ifa_next) {
        // An interface can be listed without an address, and entries of other families, such as
        // AF_INET6, have a different layout that addressOf must not read.
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !i->ifa_netmask ||
            i->ifa_netmask->sa_family != AF_INET)
            continue;
        const unsigned flags = i->ifa_flags;
        out.push_back(InterfaceAddress{addressOf(i->ifa_addr), addressOf(i->ifa_netmask), (flags & IFF_UP) != 0,
                                       (flags & IFF_LOOPBACK) != 0, (flags & IFF_POINTOPOINT) != 0,
                                       (flags & IFF_BROADCAST) != 0});
    }
    return out;
}

} // namespace

std::vector<sockaddr_in> localBroadcastAddresses(std::uint16_t port) {
    std::vector<sockaddr_in> out;
    for (const Ipv4Address& broadcast : subnetBroadcasts(interfaceAddresses())) {
        sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_port = htons(port);
        std::memcpy(&target.sin_addr, broadcast.data(), broadcast.size());
        out.push_back(target);
    }
    return out;
}

} // namespace platform
