#include "platform/posix/smb2/ValidateNegotiate.h"

#include "platform/posix/smb2/Header.h"
#include "platform/posix/smb2/NtStatus.h"

#include <algorithm>

namespace platform::smb2 {
namespace {

constexpr std::uint32_t kValidateNegotiate = 0x00140204;
constexpr std::uint32_t kIsFsctl = 0x1;
constexpr std::size_t kIoctlFixedSize = 56;
constexpr std::size_t kIoctlReplyFixedSize = 48;
// Capabilities, server GUID, security mode and dialect.
constexpr std::uint32_t kAnswerSize = 24;
constexpr std::uint64_t kNoFile = ~std::uint64_t{0};

} // namespace

Bytes validateNegotiateRequest(const NegotiateOffer& offer) {
    Bytes input;
    ByteWriter info(input);
    info.u32(kOfferedCapabilities);
    info.bytes(offer.clientGuid);
    info.u16(kOfferedSecurityMode);
    info.u16(static_cast<std::uint16_t>(kOfferedDialects.size()));
    for (const std::uint16_t d : kOfferedDialects) info.u16(d);

    Bytes body;
    ByteWriter out(body);
    out.u16(57);
    out.u16(0); // reserved
    out.u32(kValidateNegotiate);
    out.u64(kNoFile);
    out.u64(kNoFile);
    out.u32(static_cast<std::uint32_t>(kHeaderSize + kIoctlFixedSize));
    out.u32(static_cast<std::uint32_t>(input.size()));
    out.u32(0); // no input back
    out.u32(0); // no output buffer is sent
    out.u32(0);
    out.u32(kAnswerSize);
    out.u32(kIsFsctl);
    out.u32(0); // reserved
    out.bytes(input);
    return body;
}

std::optional<Failure> checkValidateNegotiateReply(std::uint32_t code, ByteView message,
                                                   const NegotiateReply& negotiated) {
    if (code == status::kAccessDenied) return Failure::ProtocolError;
    if (code != status::kSuccess) return std::nullopt;
    ByteReader in(message);
    constexpr std::size_t b = kHeaderSize;
    const std::uint16_t structureSize = in.u16(b);
    const std::uint32_t control = in.u32(b + 4);
    const std::uint32_t outputOffset = in.u32(b + 32);
    const std::uint32_t outputCount = in.u32(b + 36);
    ByteReader answer(in.bytes(outputOffset, outputCount));
    const std::uint32_t capabilities = answer.u32(0);
    const ByteView guid = answer.bytes(4, 16);
    const std::uint16_t securityMode = answer.u16(20);
    const std::uint16_t dialect = answer.u16(22);
    if (!in.ok() || !answer.ok() || structureSize != 49 || control != kValidateNegotiate ||
        outputCount != kAnswerSize || outputOffset < b + kIoctlReplyFixedSize)
        return Failure::ProtocolError;
    const bool same = capabilities == negotiated.capabilities && securityMode == negotiated.securityMode &&
                      dialect == negotiated.dialect &&
                      std::equal(guid.begin(), guid.end(), negotiated.serverGuid.begin());
    if (!same) return Failure::ProtocolError;
    return std::nullopt;
}

} // namespace platform::smb2
