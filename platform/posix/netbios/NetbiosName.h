#pragma once
// NetBIOS name queries (RFC 1002): the request datagram and the reading of a reply.
// Pure functions; the sending and waiting live in NetbiosQuery.
#include "platform/HostLookup.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The suffix of the name a computer registers for its file server.
inline constexpr std::uint8_t NETBIOS_SERVER_SUFFIX = 0x20;

// Whether `name` can be asked for as a NetBIOS name: 1 to 15 bytes, no dot (names
// with dots are DNS names), no `*` and no control character.
bool isNetbiosName(std::string_view name);

// The first-level encoding of `name` (upper-cased, padded with blanks to 15 bytes,
// then `suffix`): 32 letters 'A' to 'P'. `name` is at most 15 bytes: a name that
// satisfies isNetbiosName, or a special name such as *SMBSERVER.
std::string encodeNetbiosName(std::string_view name, std::uint8_t suffix);

// A broadcast name query for the server name `name`; empty when `name` is no
// NetBIOS name.
std::vector<std::uint8_t> netbiosNameQuery(std::string_view name, std::uint16_t transactionId);

// The first address of a positive reply to the query `transactionId` for `name`.
// Anything else (another transaction, a negative or truncated reply, another name,
// a length or offset that points outside the datagram) gives nothing.
std::optional<Ipv4Address> parseNetbiosNameReply(std::span<const std::uint8_t> datagram,
                                                  std::uint16_t transactionId, std::string_view name);

} // namespace platform
