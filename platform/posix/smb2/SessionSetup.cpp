/*
 * Lays out the SESSION_SETUP request around a security token and finds the token in the reply,
 * leaving the reply's status to the caller.
 */
#include "platform/posix/smb2/SessionSetup.h"

#include "platform/posix/smb2/Header.h"

namespace platform::smb2 {

Bytes sessionSetupRequest(ByteView token, std::uint8_t securityMode) {
    Bytes body;
    ByteWriter out(body);
    out.u16(25);
    out.u8(0); // flags: no session binding
    out.u8(securityMode);
    out.u32(0); // capabilities
    out.u32(0); // channel
    // Where the token starts, counted from the SMB2 header: past it and the 24 fixed bytes written
    // here.
    out.u16(static_cast<std::uint16_t>(kHeaderSize + 24));
    out.u16(static_cast<std::uint16_t>(token.size()));
    out.u64(0); // previous session
    out.bytes(token);
    return body;
}

std::optional<SessionSetupReply> parseSessionSetupReply(ByteView message) {
    ByteReader in(message);
    constexpr std::size_t b = kHeaderSize;
    const std::uint16_t structureSize = in.u16(b);
    SessionSetupReply reply;
    reply.sessionFlags = in.u16(b + 2);
    const std::uint16_t offset = in.u16(b + 4);
    const std::uint16_t length = in.u16(b + 6);
    // With a zero length the offset is not looked at and the token stays empty.
    if (length != 0) reply.token = in.bytes(offset, length);
    if (!in.ok() || structureSize != 9) return std::nullopt;
    return reply;
}

} // namespace platform::smb2
