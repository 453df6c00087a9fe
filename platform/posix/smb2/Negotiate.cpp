/*
 * Builds the NEGOTIATE body with its two contexts and checks the server's choice against what was
 * offered. Both directions count offsets from the start of the header, which is why kHeaderSize is
 * added throughout. The reply's contexts are walked only for dialect 3.1.1, and its security blob
 * stays a view into the message.
 */
#include "platform/posix/smb2/Negotiate.h"

#include "platform/posix/smb2/Header.h"

#include <algorithm>

namespace platform::smb2 {
namespace {

constexpr std::uint16_t kPreauthContext = 1;
constexpr std::uint16_t kEncryptionContext = 2;
constexpr std::uint16_t kSha512 = 1;
constexpr std::uint16_t kAes128Ccm = 1;
constexpr std::uint16_t kAes128Gcm = 2;
// Far more than any server sends; a bound on the work a hostile reply can ask for.
constexpr std::uint16_t kMaxContexts = 64;

// The data holds a hash count, a salt length and then the hash ids. The server has to pick exactly
// one hash, so a longer list is refused even if SHA-512 leads it.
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
    out.u16(kOfferedDialects.size());
    out.u16(kOfferedSecurityMode);
    out.u16(0);
    out.u32(kOfferedCapabilities);
    out.bytes(offer.clientGuid);
    const std::size_t contextOffsetAt = out.size();
    out.u32(0); // negotiate context offset, set below
    out.u16(2); // the pre-authentication hash and the ciphers
    out.u16(0);
    for (const std::uint16_t d : kOfferedDialects) out.u16(d);
    // The header, 36 fixed bytes and five dialects end at 64 + 36 + 10 = 110, so two zeros follow
    // and the first context starts at 112.
    alignContext();
    out.u32At(contextOffsetAt, static_cast<std::uint32_t>(kHeaderSize + out.size()));
    out.u16(kPreauthContext);
    // Three 16-bit fields and the salt: 6 + 32 = 38 bytes. The 8-byte context header is not
    // counted.
    out.u16(static_cast<std::uint16_t>(6 + offer.salt.size()));
    out.u32(0);
    out.u16(1);
    out.u16(static_cast<std::uint16_t>(offer.salt.size()));
    out.u16(kSha512);
    out.bytes(offer.salt);
    // The first context ends at 112 + 8 + 38 = 158, so the second starts at 160. The second is the
    // last and needs no padding after it.
    alignContext();
    out.u16(kEncryptionContext);
    out.u16(6);
    out.u32(0);
    out.u16(2);
    // The ciphers are listed in order of preference, GCM first.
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
    const ByteView guid = in.bytes(b + 8, reply.serverGuid.size());
    reply.capabilities = in.u32(b + 24);
    reply.maxTransactSize = in.u32(b + 28);
    const std::uint16_t blobOffset = in.u16(b + 56);
    const std::uint16_t blobLength = in.u16(b + 58);
    const std::uint32_t contextOffset = in.u32(b + 60);
    // The offset of an absent blob is ignored, so it cannot make the reply fail.
    if (blobLength != 0) reply.securityBlob = in.bytes(blobOffset, blobLength);
    if (!in.ok() || structureSize != 65) return std::nullopt;
    // The copy waits for ok(), because a failed read need not have given 16 bytes.
    std::copy(guid.begin(), guid.end(), reply.serverGuid.begin());
    if (std::find(kOfferedDialects.begin(), kOfferedDialects.end(), reply.dialect) == kOfferedDialects.end()) return std::nullopt;
    // The context count and offset have a meaning in 3.1.1 only, so older dialects return before
    // they are judged.
    if (reply.dialect != dialect::k311) return reply;

    if (contextCount == 0 || contextCount > kMaxContexts) return std::nullopt;
    bool preauth = false;
    std::size_t at = contextOffset;
    for (std::uint16_t i = 0; i < contextCount; ++i) {
        // The end of the loop keeps later positions aligned, so this test can only fail for the
        // offset that the server gave.
        if (at % 8 != 0) return std::nullopt;
        const std::uint16_t type = in.u16(at);
        const std::uint16_t length = in.u16(at + 2);
        const ByteView data = in.bytes(at + 8, length);
        if (!in.ok()) return std::nullopt;
        if (type == kPreauthContext) {
            // A second pre-authentication context is refused; contexts of other types are stepped
            // over.
            if (preauth || !preauthIsSha512(data)) return std::nullopt;
            preauth = true;
        }
        // A context at 208 with 38 bytes of data ends at 254, and the next one is looked for at
        // 256. After the last context the position may lie past the message, as it is not read
        // again.
        at += 8 + length;
        at += (8 - at % 8) % 8;
    }
    if (!preauth) return std::nullopt;
    return reply;
}

} // namespace platform::smb2
