#include "platform/posix/smb2/Negotiate.h"

#include "platform/posix/smb2/Header.h"

#include <algorithm>

namespace platform::smb2 {
namespace {

constexpr std::array<std::uint16_t, 5> kDialects = {dialect::k202, dialect::k210, dialect::k300, dialect::k302,
                                                    dialect::k311};
constexpr std::uint16_t kPreauthContext = 1;
constexpr std::uint16_t kEncryptionContext = 2;
constexpr std::uint16_t kSha512 = 1;
constexpr std::uint16_t kAes128Ccm = 1;
constexpr std::uint16_t kAes128Gcm = 2;
// Far more than any server sends; a bound on the work a hostile reply can ask for.
constexpr std::uint16_t kMaxContexts = 64;

bool preauthIsSha512(ByteView data) {
    ByteReader in(data);
    const std::uint16_t count = in.u16(0);
    in.u16(2); // salt length
    const std::uint16_t algorithm = in.u16(4);
    return in.ok() && count == 1 && algorithm == kSha512;
}

} // namespace

Bytes negotiateRequest(const NegotiateOffer& offer) {
    Bytes body;
    ByteWriter out(body);
    // Contexts start 8-byte aligned, counted from the header.
    const auto alignContext = [&] { out.zeros((8 - (kHeaderSize + out.size()) % 8) % 8); };
    out.u16(36);
    out.u16(kDialects.size());
    out.u16(securityMode::kSigningEnabled);
    out.u16(0);
    // Encryption is offered, never used: a server that wants it then says so in its
    // session and share flags (instead of refusing access), and the caller falls back.
    out.u32(capability::kLargeMtu | capability::kEncryption);
    out.bytes(offer.clientGuid);
    const std::size_t contextOffsetAt = out.size();
    out.u32(0); // negotiate context offset, set below
    out.u16(2); // the pre-authentication hash and the ciphers
    out.u16(0);
    for (const std::uint16_t d : kDialects) out.u16(d);
    alignContext();
    out.u32At(contextOffsetAt, static_cast<std::uint32_t>(kHeaderSize + out.size()));
    out.u16(kPreauthContext);
    out.u16(static_cast<std::uint16_t>(6 + offer.salt.size()));
    out.u32(0);
    out.u16(1);
    out.u16(static_cast<std::uint16_t>(offer.salt.size()));
    out.u16(kSha512);
    out.bytes(offer.salt);
    alignContext();
    out.u16(kEncryptionContext);
    out.u16(6);
    out.u32(0);
    out.u16(2);
    out.u16(kAes128Gcm);
    out.u16(kAes128Ccm);
    return body;
}

std::optional<NegotiateReply> parseNegotiateReply(ByteView message) {
    ByteReader in(message);
    constexpr std::size_t b = kHeaderSize;
    const std::uint16_t structureSize = in.u16(b);
    NegotiateReply reply;
    reply.securityMode = in.u16(b + 2);
    reply.dialect = in.u16(b + 4);
    const std::uint16_t contextCount = in.u16(b + 6);
    reply.capabilities = in.u32(b + 24);
    reply.maxTransactSize = in.u32(b + 28);
    const std::uint16_t blobOffset = in.u16(b + 56);
    const std::uint16_t blobLength = in.u16(b + 58);
    const std::uint32_t contextOffset = in.u32(b + 60);
    if (blobLength != 0) reply.securityBlob = in.bytes(blobOffset, blobLength);
    if (!in.ok() || structureSize != 65) return std::nullopt;
    if (std::find(kDialects.begin(), kDialects.end(), reply.dialect) == kDialects.end()) return std::nullopt;
    if (reply.dialect != dialect::k311) return reply;

    if (contextCount == 0 || contextCount > kMaxContexts) return std::nullopt;
    bool preauth = false;
    std::size_t at = contextOffset;
    for (std::uint16_t i = 0; i < contextCount; ++i) {
        if (at % 8 != 0) return std::nullopt;
        const std::uint16_t type = in.u16(at);
        const std::uint16_t length = in.u16(at + 2);
        const ByteView data = in.bytes(at + 8, length);
        if (!in.ok()) return std::nullopt;
        if (type == kPreauthContext) {
            if (preauth || !preauthIsSha512(data)) return std::nullopt;
            preauth = true;
        }
        at += 8 + length;
        at += (8 - at % 8) % 8;
    }
    if (!preauth) return std::nullopt;
    return reply;
}

} // namespace platform::smb2
