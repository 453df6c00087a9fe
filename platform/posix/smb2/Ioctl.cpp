/*
 * Builds the body of an FSCTL request and reads the reply to one. The output of a reply is a view
 * into the message, so the message has to outlive it.
 */
#include "platform/posix/smb2/Ioctl.h"

#include "platform/posix/smb2/Header.h"

namespace platform::smb2 {
namespace {

constexpr std::uint32_t kIsFsctl = 0x1;
constexpr std::size_t kIoctlFixedSize = 56;
constexpr std::size_t kIoctlReplyFixedSize = 48;

} // namespace

Bytes fsctlRequest(std::uint32_t control, FileId file, ByteView input, std::uint32_t answerAtMost) {
    Bytes body;
    ByteWriter out(body);
    // The structure size counts one byte of the variable part on top of the 56 fixed ones,
    // whatever the input's length.
    out.u16(57);
    out.u16(0); // reserved
    out.u32(control);
    out.u64(file.persistent);
    out.u64(file.volatileId);
    // Offsets count from the start of the header, so the input begins at 64 + 56 = 120.
    out.u32(static_cast<std::uint32_t>(kHeaderSize + kIoctlFixedSize));
    out.u32(static_cast<std::uint32_t>(input.size()));
    out.u32(0); // no input back
    out.u32(0); // no output buffer is sent
    out.u32(0);
    out.u32(answerAtMost);
    out.u32(kIsFsctl);
    out.u32(0); // reserved
    out.bytes(input);
    return body;
}

std::optional<IoctlReply> parseIoctlReply(ByteView message, std::uint32_t answerAtMost) {
    ByteReader in(message);
    constexpr std::size_t b = kHeaderSize;
    const std::uint16_t structureSize = in.u16(b);
    IoctlReply reply;
    reply.control = in.u32(b + 4);
    const std::uint32_t outputOffset = in.u32(b + 32);
    const std::uint32_t outputCount = in.u32(b + 36);
    reply.output = in.bytes(outputOffset, outputCount);
    // An output that starts before byte 64 + 48 = 112 would overlap the header or the fixed
    // fields. An empty output is exempt from that test.
    if (!in.ok() || structureSize != 49 || outputCount > answerAtMost ||
        (outputCount != 0 && outputOffset < b + kIoctlReplyFixedSize))
        return std::nullopt;
    return reply;
}

} // namespace platform::smb2
