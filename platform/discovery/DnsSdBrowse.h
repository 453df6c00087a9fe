#pragma once
// One search for SMB servers over DNS-SD, without the sockets: the records of the
// answers gathered, the questions still open (an instance without its SRV record, a
// host without its address), and the servers found.
#include "platform/discovery/DiscoveredHost.h"
#include "platform/discovery/DnsMessage.h"

#include <cstddef>
#include <vector>

namespace platform {

// The service type asked for: _smb._tcp.local.
const DnsName& smbServiceType();

// Most instances followed in one search.
inline constexpr std::size_t DNSSD_MAX_INSTANCES = 64;

struct DnsQuestion {
    DnsName name;
    std::uint16_t type = 0;
    bool operator==(const DnsQuestion& other) const { return type == other.type && sameDnsName(name, other.name); }
};

class DnsSdBrowse {
public:
    void add(const std::vector<DnsRecord>& records);

    // The SRV of each instance that has none yet, the A of each host that has none.
    std::vector<DnsQuestion> openQuestions() const;

    // Each instance with its host and address, in the order the instances were
    // named; the server's name is the host's first label. Each name (ignoring case)
    // once; a host name with a control character, slash or backslash is left out.
    std::vector<DiscoveredHost> hosts() const;

private:
    struct Instance {
        DnsName name;
        DnsName host; // empty until its SRV record is known
    };
    struct Address {
        DnsName host;
        Ipv4Address address{};
    };
    const Address* addressOf(const DnsName& host) const;

    std::vector<Instance> instances_;
    std::vector<Address> addresses_;
};

} // namespace platform
