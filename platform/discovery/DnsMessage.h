#pragma once
// DNS messages as multicast DNS uses them (RFC 1035, RFC 6762): the one-question
// query and the reading of an answer's records. Pure functions over bytes.
#include "platform/HostLookup.h"
#include "platform/discovery/DnsName.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace platform {

inline constexpr std::uint16_t DNS_TYPE_A = 1;
inline constexpr std::uint16_t DNS_TYPE_PTR = 12;
inline constexpr std::uint16_t DNS_TYPE_SRV = 33;

inline constexpr std::uint16_t MDNS_PORT = 5353;
// An mDNS answer may fill a jumbo frame; more than this is nobody's answer.
inline constexpr std::size_t MDNS_MAX_DATAGRAM = 9000;
// Most records read from one answer.
inline constexpr std::size_t DNS_MAX_RECORDS = 64;

struct DnsRecord {
    DnsName name;
    std::uint16_t type = 0;
    DnsName target;            // PTR: the instance; SRV: the host
    std::uint16_t port = 0;    // SRV
    Ipv4Address address{};     // A
};

// A query with one question of class IN, asking for a unicast answer (a legacy
// unicast query: sent from an ephemeral port, the answer comes back to it).
std::vector<std::uint8_t> dnsQuery(std::uint16_t id, const DnsName& name, std::uint16_t type);

// The A, PTR and SRV records of the answer to the query `id`, from its answer and
// additional sections (other types are skipped). Nothing when the message is no
// answer to that query, its rcode is not 0, or anything in it is out of bounds: a
// count past what the message holds, a name whose compression pointer does not point
// backwards, more than DNS_MAX_RECORDS records, a name past 255 bytes, record data
// that does not fit its type.
std::optional<std::vector<DnsRecord>> readDnsAnswer(std::span<const std::uint8_t> message, std::uint16_t id);

} // namespace platform
