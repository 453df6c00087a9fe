#pragma once
// The 64-byte header in front of every SMB2 message, and the chain of messages that one
// frame carries when the server compounds its replies.
#include "platform/posix/smb2/ByteCodec.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace platform::smb2 {

inline constexpr std::size_t kHeaderSize = 64;
inline constexpr std::size_t kSignatureOffset = 48;
inline constexpr std::size_t kSignatureSize = 16;
inline constexpr std::size_t kFlagsOffset = 16;
inline constexpr std::size_t kNextCommandOffset = 20;
// The message id of a break notice that the server sends unasked.
inline constexpr std::uint64_t kUnsolicitedMessageId = ~std::uint64_t{0};

enum class Command : std::uint16_t {
    Negotiate = 0,
    SessionSetup = 1,
    Logoff = 2,
    TreeConnect = 3,
    TreeDisconnect = 4,
    Create = 5,
    Close = 6,
    Read = 8,
    Ioctl = 11,
    QueryDirectory = 14,
    OplockBreak = 18,
};

namespace flags {
inline constexpr std::uint32_t kServerToRedirector = 0x1;
inline constexpr std::uint32_t kAsync = 0x2;
inline constexpr std::uint32_t kRelated = 0x4;
inline constexpr std::uint32_t kSigned = 0x8;
} // namespace flags

struct Header {
    std::uint16_t creditCharge = 0;
    std::uint32_t status = 0;
    Command command = Command::Negotiate;
    std::uint16_t credits = 0; // asked for in a request, granted in a reply
    std::uint32_t flags = 0;
    std::uint32_t nextCommand = 0;
    std::uint64_t messageId = 0;
    std::uint64_t asyncId = 0; // replies with flags::kAsync only
    std::uint32_t treeId = 0;
    std::uint64_t sessionId = 0;
};

// A request header with a zero signature.
void writeHeader(ByteWriter& out, const Header& header);

// Frames that hold no SMB2 message we read: an SMB1 message (a server that speaks SMB1
// only answers so), or an encrypted one (a transform header).
bool isSmb1(ByteView frame);
bool isTransformed(ByteView frame);

// The body of a request that carries nothing but its size: TREE_DISCONNECT and LOGOFF.
Bytes emptyRequest();

// The header at the start of `message`: nothing when it is short, not SMB2 or not a reply.
std::optional<Header> parseReplyHeader(ByteView message);

// The messages of one frame, each from its header to the next one's; nothing when a
// link of the chain is not 8-byte aligned, too short or points outside the frame.
std::optional<std::vector<ByteView>> splitCompound(ByteView frame);

} // namespace platform::smb2
