#pragma once
// Names on the wire as DNS stores them (RFC 1035, 3.1 and 4.1.4): length-prefixed
// labels, a closing zero, compression pointers. Multicast DNS and NetBIOS name service
// (RFC 1002, whose encoded names ride in the same labels) both read and write names
// here. Pure functions over bytes.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A name as its labels; a label may hold any byte, dots included (service instance
// names often do).
using DnsName = std::vector<std::string>;

// The name stored at `at` in `message`; `at` moves past the name as stored. Nothing
// when a label runs past the message, the name past 255 bytes, a label has a reserved
// type, or a compression pointer does not point before the place it is read from (so
// pointers cannot loop).
std::optional<DnsName> readDnsName(std::span<const std::uint8_t> message, std::size_t& at);
// Appends `name` as labels and the closing zero. Every label holds at most 63 bytes,
// as names from dnsNameFromText or readDnsName do.
void putDnsName(std::vector<std::uint8_t>& out, const DnsName& name);

// `a.b.local` as labels; nothing for an empty label or one past 63 bytes, or a name
// past 255 bytes on the wire.
std::optional<DnsName> dnsNameFromText(std::string_view text);
// Whether two names are equal, ASCII letters compared without regard to case.
bool sameDnsName(const DnsName& a, const DnsName& b);

} // namespace platform
