/*
 * Builds the NEGOTIATE and AUTHENTICATE messages and picks apart the CHALLENGE that comes between
 * them. Parsing yields views into the challenge's bytes, so those must outlive the result; its
 * target information can then go through clientTargetInfo, which makes an edited copy for the
 * answer. Both walks over the AV pairs step with pairAt, and the functions share no mutable state.
 */
#include "platform/posix/smb2/NtlmMessages.h"

#include <algorithm>

namespace platform::smb2 {
namespace {

constexpr std::uint8_t kSignature[8] = {'N', 'T', 'L', 'M', 'S', 'S', 'P', 0};
constexpr std::uint16_t kAvEol = 0;
constexpr std::uint16_t kAvFlags = 6;
constexpr std::uint16_t kAvTimestamp = 7;
constexpr std::uint16_t kAvTargetName = 9;
constexpr std::uint32_t kMicPresent = 0x2;
// Signature 8, type 4, six field descriptors of 8 each, flags 4, version 8 and MIC 16 add up to
// 88, where the payload starts.
constexpr std::size_t kAuthenticateFixedSize = 88;

struct AvPair {
    std::uint16_t id = 0;
    ByteView value;
    std::size_t end = 0; // offset just past the pair
};

// The pair at `at`; nothing when it does not fit.
std::optional<AvPair> pairAt(ByteView info, std::size_t at) {
    ByteReader in(info);
    AvPair pair;
    pair.id = in.u16(at);
    const std::uint16_t length = in.u16(at + 2);
    pair.value = in.bytes(at + 4, length);
    if (!in.ok()) return std::nullopt;
    pair.end = at + 4 + length;
    return pair;
}

// Fills the 8-byte descriptor at `fieldAt` with the length, the same length as the maximum, and
// the offset, then appends the value. The offset must be taken before the append: a first value of
// 24 bytes lands at 88 and the next one at 112.
void field(ByteWriter& out, std::size_t fieldAt, ByteView value) {
    const auto offset = static_cast<std::uint32_t>(out.size());
    out.u16At(fieldAt, static_cast<std::uint16_t>(value.size()));
    out.u16At(fieldAt + 2, static_cast<std::uint16_t>(value.size()));
    out.u32At(fieldAt + 4, offset);
    out.bytes(value);
}

} // namespace

Bytes ntlmNegotiate(std::uint32_t flags) {
    Bytes message;
    ByteWriter out(message);
    out.bytes(kSignature);
    out.u32(1);
    out.u32(flags);
    out.zeros(16); // no domain, no workstation
    return message;
}

std::optional<NtlmChallenge> parseNtlmChallenge(ByteView message) {
    ByteReader in(message);
    const ByteView signature = in.bytes(0, 8);
    const std::uint32_t type = in.u32(8);
    NtlmChallenge challenge;
    challenge.flags = in.u32(20);
    const ByteView serverChallenge = in.bytes(24, 8);
    // One ok() covers all the reads above, and is tested before the views are compared or copied.
    if (!in.ok() || !std::equal(signature.begin(), signature.end(), kSignature) || type != 2) return std::nullopt;
    std::copy(serverChallenge.begin(), serverChallenge.end(), challenge.serverChallenge.begin());
    if (!(challenge.flags & ntlmFlag::kTargetInfo)) return challenge;

    const std::uint16_t infoLength = in.u16(40);
    const std::uint32_t infoOffset = in.u32(44);
    const ByteView info = in.bytes(infoOffset, infoLength);
    if (!in.ok()) return std::nullopt;
    // Each pair takes at least its 4 header bytes, so the walk moves on until it meets the
    // end-of-list pair or one that does not fit. A timestamp pair at 0 puts the next at 4 + 8 =
    // 12.
    for (std::size_t at = 0;;) {
        const std::optional<AvPair> pair = pairAt(info, at);
        if (!pair) return std::nullopt;
        if (pair->id == kAvEol) {
            challenge.targetInfo = info.first(pair->end);
            return challenge;
        }
        if (pair->id == kAvTimestamp) {
            ByteReader stamp(pair->value);
            const std::uint64_t value = stamp.u64(0);
            // A shorter value fails the read, a longer one the size check.
            if (!stamp.ok() || pair->value.size() != 8) return std::nullopt;
            challenge.timestamp = value;
        }
        at = pair->end;
    }
}

Bytes clientTargetInfo(ByteView serverInfo, ByteView targetName, bool withMic) {
    Bytes out;
    ByteWriter writer(out);
    bool flagged = false;
    for (std::size_t at = 0;;) {
        const std::optional<AvPair> pair = pairAt(serverInfo, at);
        if (!pair || pair->id == kAvEol) break;
        // Moved on before the skip below, which would otherwise meet the same pair forever.
        at = pair->end;
        if (pair->id == kAvTargetName) continue;
        writer.u16(pair->id);
        writer.u16(static_cast<std::uint16_t>(pair->value.size()));
        if (withMic && pair->id == kAvFlags && pair->value.size() == 4) {
            ByteReader value(pair->value);
            // The server's other bits are kept: 0x1 becomes 0x3.
            writer.u32(value.u32(0) | kMicPresent);
            flagged = true;
        } else {
            writer.bytes(pair->value);
        }
    }
    if (!targetName.empty()) {
        writer.u16(kAvTargetName);
        writer.u16(static_cast<std::uint16_t>(targetName.size()));
        writer.bytes(targetName);
    }
    // The server sent no 4-byte flags pair to set the bit in, so one is added.
    if (withMic && !flagged) {
        writer.u16(kAvFlags);
        writer.u16(4);
        writer.u32(kMicPresent);
    }
    writer.u16(kAvEol);
    writer.u16(0);
    return out;
}

Bytes ntlmAuthenticate(const NtlmAuthenticate& fields) {
    Bytes message;
    ByteWriter out(message);
    out.bytes(kSignature);
    out.u32(3);
    out.zeros(48); // six fields, filled in below
    out.u32(fields.flags);
    out.zeros(8);  // version
    out.zeros(16); // MIC
    static_assert(kMicOffset + 16 == kAuthenticateFixedSize);
    field(out, 12, fields.lmResponse);
    field(out, 20, fields.ntResponse);
    field(out, 28, fields.domain);
    field(out, 36, fields.user);
    field(out, 44, fields.workstation);
    field(out, 52, fields.encryptedSessionKey);
    return message;
}

} // namespace platform::smb2
