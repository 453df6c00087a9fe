/*
 * Asks the local network for the IPv4 address of one host name by multicast DNS and keeps the
 * first matching answer. The constructor sends the query at once; after that, ready() sends one
 * repeat at half time and reads the replies that watch() asked to be polled for. busy() turns
 * false on an answer or at the deadline.
 */
#include "platform/posix/discovery/MdnsHostQuery.h"

#include <random>
#include <string>

namespace platform {
namespace {

constexpr const char* kMdnsGroup = "224.0.0.251";

// Takes a single label only: nas becomes nas.local, while a name with a dot gives nullopt. The
// constructor then opens no sockets and keeps an empty name, so send() does nothing and busy() is
// false from the start.
std::optional<DnsName> localName(std::string_view name) {
    if (name.find('.') != std::string_view::npos) return std::nullopt;
    return dnsNameFromText(std::string(name) + ".local");
}

} // namespace

MdnsHostQuery::MdnsHostQuery(std::string_view name, const std::vector<in_addr>& interfaces,
                             std::chrono::milliseconds timeout)
    : sockets_(localName(name) ? interfaces : std::vector<in_addr>{}),
      // Never 0: legacy unicast answers echo the id, multicast answers carry 0.
      id_(static_cast<std::uint16_t>(1 + std::random_device{}() % 0xFFFF)),
      name_(localName(name).value_or(DnsName{})) {
    const DiscoveryClock::time_point start = DiscoveryClock::now();
    // With a timeout of 1000 ms the repeat is due at 500 ms, which leaves the other half for its
    // answers.
    resend_ = start + timeout / 2;
    deadline_ = start + timeout;
    send();
}

void MdnsHostQuery::send() const {
    if (name_.empty()) return;
    const std::vector<std::uint8_t> query = dnsQuery(id_, name_, DNS_TYPE_A);
    sockets_.multicast(std::string_view(reinterpret_cast<const char*>(query.data()), query.size()), kMdnsGroup,
                       MDNS_PORT);
}

void MdnsHostQuery::watch(std::vector<pollfd>& fds) { sockets_.watch(fds); }

void MdnsHostQuery::ready(std::span<const pollfd> fds, DiscoveryClock::time_point now) {
    if (answer_) return;
    if (!resent_ && now >= resend_ && now < deadline_) {
        send();
        resent_ = true;
    }
    sockets_.receive(fds, MDNS_MAX_DATAGRAM, [&](std::size_t, std::span<const std::uint8_t> datagram,
                                                 const sockaddr_in& from) {
        // Replies must come from the mDNS port itself. Once a datagram has answered, the others
        // read in the same turn are passed over.
        if (answer_ || ntohs(from.sin_port) != MDNS_PORT) return;
        const std::optional<std::vector<DnsRecord>> records = readDnsAnswer(datagram, id_);
        if (!records) return;
        for (const DnsRecord& record : *records)
            if (record.type == DNS_TYPE_A && sameDnsName(record.name, name_)) {
                answer_ = record.address;
                return;
            }
    });
}

bool MdnsHostQuery::busy(DiscoveryClock::time_point now) const {
    return !sockets_.empty() && !answer_ && now < deadline_;
}

// After the repeat no timer is left here, so the loop's own end bounds the wait.
DiscoveryClock::time_point MdnsHostQuery::wakeUp() const {
    return resent_ ? DiscoveryClock::time_point::max() : resend_;
}

} // namespace platform
