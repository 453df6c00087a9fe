#include "net/Unit3.h"

#include <cstdio>
#include <cstring>

namespace {
// The lookup's name buffer: 255 characters and the zero.
constexpr std::size_t kNameBufferSize = 256;
} // namespace

bool HostToIP(platform::HostLookup& hosts, const std::string& name, std::string& address) {
    // A longer name is refused rather than cut: the cut name would be another host's.
    if (name.size() >= kNameBufferSize) return false;
    char buffer[kNameBufferSize];
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    const std::vector<platform::Ipv4Address> found = hosts.lookup(buffer);
    if (found.empty()) return false;
    const platform::Ipv4Address& a = found.front();
    char text[16];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", a[0], a[1], a[2], a[3]);
    address = text;
    return true;
}
