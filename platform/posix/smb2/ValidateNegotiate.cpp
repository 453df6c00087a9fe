/*
 * Asks the server to repeat its negotiate answer and compares that with what was negotiated. The
 * request is built from the offered constants and the offer's GUID; the reply check looks at the
 * status first, then at the IOCTL envelope, then at the four fields of the answer.
 */
#include "platform/posix/smb2/ValidateNegotiate.h"

#include "platform/posix/smb2/Ioctl.h"
#include "platform/posix/smb2/NtStatus.h"

#include <algorithm>

namespace platform::smb2 {
namespace {

constexpr std::uint32_t kValidateNegotiate = 0x00140204;
// Capabilities, server GUID, security mode and dialect.
constexpr std::uint32_t kAnswerSize = 24;
// Both halves of the file id are set to all ones, because this request concerns the connection and
// not an open file.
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
    return fsctlRequest(kValidateNegotiate, {kNoFile, kNoFile}, input, kAnswerSize);
}

std::optional<Failure> checkValidateNegotiateReply(std::uint32_t code, ByteView message,
                                                   const NegotiateReply& negotiated) {
    if (code == status::kAccessDenied) return Failure::ProtocolError;
    // Any other error status passes without a comparison; the body is read only on success.
    if (code != status::kSuccess) return std::nullopt;
    const std::optional<IoctlReply> reply = parseIoctlReply(message, kAnswerSize);
    // The exact size guarantees that the fixed offsets below exist: 4 + 16 + 2 + 2 bytes make 24.
    if (!reply || reply->control != kValidateNegotiate || reply->output.size() != kAnswerSize)
        return Failure::ProtocolError;
    ByteReader answer(reply->output);
    const std::uint32_t capabilities = answer.u32(0);
    const ByteView guid = answer.bytes(4, 16);
    const std::uint16_t securityMode = answer.u16(20);
    const std::uint16_t dialect = answer.u16(22);
    const bool same = capabilities == negotiated.capabilities && securityMode == negotiated.securityMode &&
                      dialect == negotiated.dialect &&
                      std::equal(guid.begin(), guid.end(), negotiated.serverGuid.begin());
    if (!same) return Failure::ProtocolError;
    return std::nullopt;
}

} // namespace platform::smb2
