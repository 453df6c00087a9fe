/*
 * Walks the system's interface list once and collects the IPv4 addresses a multicast can leave
 * from; a failed listing gives an empty result.
 */
#include "platform/posix/discovery/MulticastInterfaces.h"

#include <ifaddrs.h>
#include <net/if.h>

#include <algorithm>
#include <memory>

namespace platform {

std::vector<in_addr> multicastInterfaceAddresses() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return {};
    const std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> owner(list, &freeifaddrs);
    std::vector<in_addr> out;
    for (const ifaddrs* i = list; i; i = i->ifa_next) {
        const unsigned flags = i->ifa_flags;
        if (!(flags & IFF_UP) || (flags & IFF_LOOPBACK) || !(flags & IFF_MULTICAST)) continue;
        // An entry may carry no address at all, so the null check must come before the family is
        // read.
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
        const in_addr address = reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr;
        if (std::none_of(out.begin(), out.end(), [&](const in_addr& a) { return a.s_addr == address.s_addr; }))
            out.push_back(address);
    }
    return out;
}

} // namespace platform
