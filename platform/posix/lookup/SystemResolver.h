#pragma once
// The system resolver (hosts file, DNS, whatever the name service switch names), asked
// without holding the thread. getaddrinfo blocks for as long as a configured DNS server
// stays silent: seconds per name and per search domain, during which no other host's
// work would move. glibc's getaddrinfo_a works on helper threads of its own instead, and
// the poll loop asks whether the answer is in.
#include "platform/HostLookup.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// One name asked.
class ResolverQuery {
public:
    virtual ~ResolverQuery() = default;
    // The name's IPv4 addresses, in the resolver's order, each once, once it has
    // answered (none: it knows no such name); nothing while it works.
    virtual std::optional<std::vector<Ipv4Address>> answer() = 0;
};

using SystemResolver = std::function<std::unique_ptr<ResolverQuery>(const std::string& name)>;

// glibc's resolver. An answer that comes at once (the hosts file, a cache, a DNS server
// close by) is waited for a moment, so that it needs no later turn of the loop. A query
// dropped unanswered is cancelled, and freed once glibc lets go of it.
std::unique_ptr<ResolverQuery> askSystemResolver(const std::string& name);

} // namespace platform
