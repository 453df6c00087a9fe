#include "platform/posix/interfaces/BroadcastAddresses.h"

#include <ifaddrs.h>
#include <net/if.h>

#include <algorithm>
#include <memory>

namespace platform {

std::vector<sockaddr_in> localBroadcastAddresses(std::uint16_t port) {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return {};
    const std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> owner(list, &freeifaddrs);
    std::vector<sockaddr_in> out;
    for (const ifaddrs* i = list; i; i = i->ifa_next) {
        const unsigned flags = i->ifa_flags;
        if (!(flags & IFF_UP) || (flags & IFF_LOOPBACK) || !(flags & IFF_BROADCAST)) continue;
        if (!i->ifa_broadaddr || i->ifa_broadaddr->sa_family != AF_INET) continue;
        sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_port = htons(port);
        target.sin_addr = reinterpret_cast<const sockaddr_in*>(i->ifa_broadaddr)->sin_addr;
        const bool known = std::any_of(out.begin(), out.end(), [&](const sockaddr_in& t) {
            return t.sin_addr.s_addr == target.sin_addr.s_addr;
        });
        if (!known) out.push_back(target);
    }
    return out;
}

} // namespace platform
