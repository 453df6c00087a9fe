/*
 * Writes the body of a tree connect request and judges the server's reply to it. treeRefusal
 * parses the raw message itself through parseTreeConnectReply and turns status, share type and
 * flags into one verdict.
 */
#include "platform/posix/smb2/Tree.h"

#include "platform/posix/smb2/Header.h"
#include "platform/posix/smb2/NtStatus.h"

namespace platform::smb2 {

Bytes treeConnectRequest(ByteView uncPath) {
    Bytes body;
    ByteWriter out(body);
    // The SMB2 structure size is the 8 fixed bytes plus one for the variable part, whatever the
    // path's length.
    out.u16(9);
    out.u16(0); // flags
    // The offset counts from the start of the SMB2 header, so the path begins right behind these 8
    // fixed bytes.
    out.u16(static_cast<std::uint16_t>(kHeaderSize + 8));
    out.u16(static_cast<std::uint16_t>(uncPath.size()));
    out.bytes(uncPath);
    return body;
}

std::optional<TreeConnectReply> parseTreeConnectReply(ByteView message) {
    ByteReader in(message);
    constexpr std::size_t b = kHeaderSize;
    const std::uint16_t structureSize = in.u16(b);
    TreeConnectReply reply;
    reply.shareType = in.u8(b + 2);
    reply.shareFlags = in.u32(b + 4);
    reply.capabilities = in.u32(b + 8);
    in.u32(b + 12); // maximal access
    if (!in.ok() || structureSize != 16) return std::nullopt;
    return reply;
}

std::optional<Failure> treeRefusal(std::uint32_t code, ByteView message, std::uint8_t type, bool& sealed) {
    const bool connected = code == status::kSuccess;
    const std::optional<TreeConnectReply> share = parseTreeConnectReply(message);
    // Set before the first return, so the caller learns it even when the share type is wrong; a
    // failed connect or an unreadable reply gives false.
    sealed = connected && share && (share->shareFlags & shareFlag::kEncryptData);
    if (!connected) return status::failureOf(code);
    if (!share) return Failure::ProtocolError;
    if (share->shareType != type) return type == shareType::kDisk ? Failure::NotFound : Failure::ProtocolError;
    if (sealed || (share->shareFlags & (shareFlag::kDfs | shareFlag::kDfsRoot)) ||
        (share->capabilities & shareCapability::kDfs))
        return Failure::FallBack;
    return std::nullopt;
}

} // namespace platform::smb2
