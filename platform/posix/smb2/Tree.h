#pragma once
// TREE_CONNECT to a share of the session (TREE_DISCONNECT is an empty request).
#include "platform/posix/smb2/ByteCodec.h"
#include "platform/posix/smb2/Smb2Client.h"

#include <cstdint>
#include <optional>

namespace platform::smb2 {

namespace shareType {
inline constexpr std::uint8_t kDisk = 1;
inline constexpr std::uint8_t kPipe = 2;
} // namespace shareType

namespace shareFlag {
inline constexpr std::uint32_t kDfs = 0x1;
inline constexpr std::uint32_t kDfsRoot = 0x2;
inline constexpr std::uint32_t kEncryptData = 0x8000;
} // namespace shareFlag

namespace shareCapability {
inline constexpr std::uint32_t kDfs = 0x8;
} // namespace shareCapability

// The body of a request for `uncPath` (\\ADDRESS\SHARE in UTF-16LE).
Bytes treeConnectRequest(ByteView uncPath);

struct TreeConnectReply {
    std::uint8_t shareType = 0;
    std::uint32_t shareFlags = 0;
    std::uint32_t capabilities = 0;
};

std::optional<TreeConnectReply> parseTreeConnectReply(ByteView message);

// Why a tree connect reply with status `code` leaves a share of `type` unusable, if it does;
// `sealed` tells a share that wants encryption, to which nothing more may go.
std::optional<Failure> treeRefusal(std::uint32_t code, ByteView message, std::uint8_t type, bool& sealed);


} // namespace platform::smb2
