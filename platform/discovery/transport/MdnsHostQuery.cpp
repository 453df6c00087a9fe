/*
 * Looks up one host name by multicast DNS within a fixed time. The constructor sends the first
 * query, and the poll loop then drives the rest: ready() repeats the query once and keeps the
 * first matching address. An answer or the deadline ends the lookup, and busy() and wakeUp()
 * follow from those same fields.
 */
#include "platform/discovery/transport/MdnsHostQuery.h"

#include <random>
#include <string>

namespace platform {
namespace {

const net::Endpoint kMdnsGroup{{224, 0, 0, 251}, MDNS_PORT};

std::optional<DnsName> localName(std::string_view name) {
    // For a dotted name the constructor opens its sockets with no interfaces and leaves name_
    // empty, which send() tests.
    if (name.find('.') != std::string_view::npos) return std::nullopt;
    return dnsNameFromText(std::string(name) + ".local");
}

} // namespace

MdnsHostQuery::MdnsHostQuery(std::string_view name, const std::vector<Ipv4Subnet>& interfaces,
                             std::chrono::milliseconds timeout)
    : sockets_(localName(name) ? interfaces : std::vector<Ipv4Subnet>{}),
      // Never 0: legacy unicast answers echo the id, multicast answers carry 0.
      id_(static_cast<std::uint16_t>(1 + std::random_device{}() % 0xFFFF)),
      name_(localName(name).value_or(DnsName{})) {
    const DiscoveryClock::time_point start = DiscoveryClock::now();
    // With a timeout of 1000 ms the repeat is due at 500 ms and the lookup ends at 1000 ms.
    resend_ = start + timeout / 2;
    deadline_ = start + timeout;
    send();
}

void MdnsHostQuery::send() const {
    if (name_.empty()) return;
    const std::vector<std::uint8_t> query = dnsQuery(id_, name_, DNS_TYPE_A);
    sockets_.multicast(std::string_view(reinterpret_cast<const char*>(query.data()), query.size()), kMdnsGroup);
}

void MdnsHostQuery::watch(std::vector<net::PollEntry>& entries) { sockets_.watch(entries); }

void MdnsHostQuery::ready(std::span<const net::PollEntry> entries, DiscoveryClock::time_point now) {
    if (answer_) return;
    if (!resent_ && now >= resend_ && now < deadline_) {
        send();
        resent_ = true;
    }
    sockets_.receive(entries, MDNS_MAX_DATAGRAM, [&](std::size_t, std::span<const std::uint8_t> datagram,
                                                     const net::Endpoint& from) {
        // answer_ is tested again because one receive() can hand over several datagrams, and the
        // first address found is kept.
        if (answer_ || from.port != MDNS_PORT) return;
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

DiscoveryClock::time_point MdnsHostQuery::wakeUp() const {
    // The deadline too, so that a lookup waiting on it ends then.
    if (sockets_.empty() || answer_) return DiscoveryClock::time_point::max();
    // Before the repeat the loop must wake for it; afterwards only the deadline is left.
    return resent_ ? deadline_ : resend_;
}

} // namespace platform
