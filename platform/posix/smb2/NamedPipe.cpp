/*
 * Builds and reads the two exchanges of an open pipe. A transceive is an FSCTL and leaves its
 * layout and checks to the Ioctl functions, while READ is laid out here. Both parsers return views
 * into the message and hold the server to the length that was asked for.
 */
#include "platform/posix/smb2/NamedPipe.h"

#include "platform/posix/smb2/Header.h"
#include "platform/posix/smb2/Ioctl.h"

namespace platform::smb2 {
namespace {

constexpr std::uint32_t kPipeTransceive = 0x0011C017;
constexpr std::size_t kReadReplyFixedSize = 16;

} // namespace

Bytes transceiveRequest(FileId pipe, ByteView message, std::uint32_t answerAtMost) {
    return fsctlRequest(kPipeTransceive, pipe, message, answerAtMost);
}

std::optional<ByteView> parseTransceiveReply(ByteView message, std::uint32_t answerAtMost) {
    const std::optional<IoctlReply> reply = parseIoctlReply(message, answerAtMost);
    if (!reply) return std::nullopt;
    return reply->output;
}

Bytes readRequest(FileId pipe, std::uint32_t length) {
    Bytes body;
    ByteWriter out(body);
    out.u16(49);
    // The field is one byte wide; 64 + 16 = 80 fits.
    out.u8(static_cast<std::uint8_t>(kHeaderSize + kReadReplyFixedSize)); // where the data may begin
    out.u8(0); // flags
    out.u32(length);
    out.u64(0); // offset: a pipe has none
    out.u64(pipe.persistent);
    out.u64(pipe.volatileId);
    // With a minimum of zero, a read that brings fewer bytes than length still succeeds.
    out.u32(0); // minimum count
    out.u32(0); // channel
    out.u32(0); // remaining bytes
    out.u16(0); // no channel info
    out.u16(0);
    // The structure size of 49 counts one byte of buffer, so a byte follows the 48 fixed ones even
    // with no channel info.
    out.u8(0); // the buffer is never empty
    return body;
}

std::optional<ByteView> parseReadReply(ByteView message, std::uint32_t length) {
    ByteReader in(message);
    constexpr std::size_t b = kHeaderSize;
    const std::uint16_t structureSize = in.u16(b);
    const std::uint8_t dataOffset = in.u8(b + 2);
    const std::uint32_t dataLength = in.u32(b + 4);
    const ByteView data = in.bytes(dataOffset, dataLength);
    // Data that starts before byte 80 would overlap the fixed fields; without data the offset is
    // exempt from that test.
    if (!in.ok() || structureSize != 17 || dataLength > length ||
        (dataLength != 0 && dataOffset < b + kReadReplyFixedSize))
        return std::nullopt;
    return data;
}

} // namespace platform::smb2
