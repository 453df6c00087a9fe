#pragma once
// The server service's list of shares (NetrShareEnum, operation 15, at info level 1): the
// NDR stub of the request and the parsed stub of its reply.
#include "platform/posix/smb2/ByteCodec.h"
#include "platform/posix/smb2/Smb2Client.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::smb2 {

inline constexpr std::uint16_t kNetShareEnumOpnum = 15;

// WERROR values of the reply worth telling apart.
namespace shareEnumStatus {
inline constexpr std::uint32_t kSuccess = 0;
inline constexpr std::uint32_t kMoreData = 234; // more entries wait: ask again with the resume handle
} // namespace shareEnumStatus

struct ShareEnumReply {
    std::uint32_t status = 0; // WERROR; the entries and resume handle matter on success or more data
    std::vector<ShareEntry> shares;
    std::uint32_t totalEntries = 0;
    std::optional<std::uint32_t> resumeHandle;
};

// A server holds a few thousand shares at the very most; more entries in one reply is a
// broken or hostile server.
inline constexpr std::uint32_t kMaxShareEntries = 100000;

// The request stub for every share of `serverName` (such as "\\198.18.0.10"), going on
// from `resumeHandle` when given; std::invalid_argument when the name is not UTF-8.
Bytes netShareEnumRequest(std::string_view serverName, std::optional<std::uint32_t> resumeHandle);

// Nothing when the stub is truncated or inconsistent: another info level, counts that
// disagree or exceed kMaxShareEntries, a string with an offset or a length out of order, a
// share without a name or with one longer than kMaxNameUnits. Bytes after the status are
// ignored.
std::optional<ShareEnumReply> parseNetShareEnumReply(ByteView stub);

} // namespace platform::smb2
