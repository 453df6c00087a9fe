#include "platform/posix/smb2/NamedPipe.h"

#include "platform/posix/smb2/Header.h"

namespace platform::smb2 {
namespace {

constexpr std::uint32_t kPipeTransceive = 0x0011C017;
constexpr std::uint32_t kIsFsctl = 0x1;
constexpr std::size_t kIoctlFixedSize = 56;
constexpr std::size_t kIoctlReplyFixedSize = 48;
constexpr std::size_t kReadReplyFixedSize = 16;

} // namespace

Bytes transceiveRequest(FileId pipe, ByteView message, std::uint32_t answerAtMost) {
    const auto inputOffset = static_cast<std::uint32_t>(kHeaderSize + kIoctlFixedSize);
    const auto inputCount = static_cast<std::uint32_t>(message.size());
    Bytes body;
    ByteWriter out(body);
    out.u16(57);
    out.u16(0); // reserved
    out.u32(kPipeTransceive);
    out.u64(pipe.persistent);
    out.u64(pipe.volatileId);
    out.u32(inputOffset);
    out.u32(inputCount);
    out.u32(0); // no input back
    out.u32(0); // no output buffer is sent
    out.u32(0);
    out.u32(answerAtMost);
    out.u32(kIsFsctl);
    out.u32(0); // reserved
    out.bytes(message);
    return body;
}

std::optional<ByteView> parseTransceiveReply(ByteView message, std::uint32_t answerAtMost) {
    ByteReader in(message);
    constexpr std::size_t b = kHeaderSize;
    const std::uint16_t structureSize = in.u16(b);
    const std::uint32_t outputOffset = in.u32(b + 32);
    const std::uint32_t outputCount = in.u32(b + 36);
    const ByteView output = in.bytes(outputOffset, outputCount);
    if (!in.ok() || structureSize != 49 || outputCount > answerAtMost ||
        (outputCount != 0 && outputOffset < b + kIoctlReplyFixedSize))
        return std::nullopt;
    return output;
}

Bytes readRequest(FileId pipe, std::uint32_t length) {
    Bytes body;
    ByteWriter out(body);
    out.u16(49);
    out.u8(static_cast<std::uint8_t>(kHeaderSize + kReadReplyFixedSize)); // where the data may begin
    out.u8(0); // flags
    out.u32(length);
    out.u64(0); // offset: a pipe has none
    out.u64(pipe.persistent);
    out.u64(pipe.volatileId);
    out.u32(0); // minimum count
    out.u32(0); // channel
    out.u32(0); // remaining bytes
    out.u16(0); // no channel info
    out.u16(0);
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
    if (!in.ok() || structureSize != 17 || dataLength > length ||
        (dataLength != 0 && dataOffset < b + kReadReplyFixedSize))
        return std::nullopt;
    return data;
}

} // namespace platform::smb2
