/*
 * Builds the opening messages that test whether a port speaks SMB, and interprets the bytes that
 * come back. Both probes pass their body through frame(), which puts a four-byte header in front.
 * classifyProbeReply decides from the first bytes of a reply, while choosesSmb2OnTheConnection
 * needs one whole frame, whose length directFrameSize works out. Nothing here keeps state or
 * touches a socket; the caller sends and gathers the bytes.
 */
#include "platform/posix/smb/SmbProbeMessages.h"

#include "platform/posix/netbios/NetbiosName.h"

#include <array>
#include <string_view>

namespace platform {
namespace {

constexpr std::uint8_t kSessionMessage = 0x00;
constexpr std::uint8_t kSessionRequest = 0x81;
constexpr std::uint8_t kPositiveSessionResponse = 0x82;
constexpr std::uint8_t kNegativeSessionResponse = 0x83;
constexpr std::uint8_t kRetargetSessionResponse = 0x84;
constexpr std::uint8_t kSessionKeepAlive = 0x85;
constexpr std::uint8_t kSmb1 = 0xFF;
constexpr std::uint8_t kSmb2 = 0xFE;
constexpr std::uint8_t kSmb3Transform = 0xFD;
constexpr std::uint8_t kSmbNegotiate = 0x72;

// A session-service frame: its type and a 17-bit length (RFC 1002, 4.3.1).
std::vector<std::uint8_t> frame(std::uint8_t type, const std::vector<std::uint8_t>& body) {
    std::vector<std::uint8_t> out;
    out.reserve(4 + body.size());
    out.push_back(type);
    // The length is big-endian, its 17th bit alone in this byte: a body of 300 bytes gives 00 01
    // 2C. Higher bits are dropped, so a body must stay below 131072 bytes.
    out.push_back(static_cast<std::uint8_t>((body.size() >> 16) & 0x01));
    out.push_back(static_cast<std::uint8_t>(body.size() >> 8));
    out.push_back(static_cast<std::uint8_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// A NetBIOS name in its first-level encoding, as a length-prefixed label.
void appendName(std::vector<std::uint8_t>& out, std::string_view name, std::uint8_t suffix) {
    const std::string encoded = encodeNetbiosName(name, suffix);
    out.push_back(static_cast<std::uint8_t>(encoded.size()));
    out.insert(out.end(), encoded.begin(), encoded.end());
    // A zero-length label ends the name, so no scope follows it.
    out.push_back(0);
}

} // namespace

std::vector<std::uint8_t> smbNegotiateProbe() {
    std::vector<std::uint8_t> smb = {kSmb1, 'S', 'M', 'B', kSmbNegotiate};
    smb.resize(32, 0);   // status, flags, flags2, pid, signature, tid, pid, uid, mid: zero
    smb[9] = 0x18;       // flags: canonical path names, case-insensitive
    smb[10] = 0x01;      // flags2: long names allowed
    smb[11] = 0xC8;      // flags2: Unicode, NT status, extended security
    smb.push_back(0);    // no parameter words
    // The last string is the wildcard that lets a server answer with dialect 0x02FF, which
    // choosesSmb2OnTheConnection looks for.
    static constexpr std::array<std::string_view, 3> kDialects = {"NT LM 0.12", "SMB 2.002", "SMB 2.???"};
    std::vector<std::uint8_t> dialects;
    for (const std::string_view dialect : kDialects) {
        dialects.push_back(0x02); // a dialect string follows
        dialects.insert(dialects.end(), dialect.begin(), dialect.end());
        dialects.push_back(0);
    }
    // Byte count of the dialect list, low byte first, unlike the frame length: 12 + 11 + 11 = 34
    // gives 22 00.
    smb.push_back(static_cast<std::uint8_t>(dialects.size()));
    smb.push_back(static_cast<std::uint8_t>(dialects.size() >> 8));
    smb.insert(smb.end(), dialects.begin(), dialects.end());
    return frame(kSessionMessage, smb);
}

std::vector<std::uint8_t> netbiosSessionProbe() {
    std::vector<std::uint8_t> names;
    // The called name comes first, then the calling one. The generic *SMBSERVER works without
    // knowing the server's own name.
    appendName(names, "*SMBSERVER", NETBIOS_SERVER_SUFFIX);
    appendName(names, "VARNOLET", 0x00);
    return frame(kSessionRequest, names);
}

ProbeReply classifyProbeReply(std::span<const std::uint8_t> received) {
    if (received.empty()) return ProbeReply::Incomplete;
    // The first byte settles everything but a session message. A refused session counts as Smb
    // too, since the refusal itself comes from a session service.
    switch (received[0]) {
    case kPositiveSessionResponse:
    case kNegativeSessionResponse:
    case kRetargetSessionResponse:
    case kSessionKeepAlive: return ProbeReply::Smb;
    case kSessionMessage: break;
    default: return ProbeReply::NotSmb;
    }
    // A session message must carry an SMB header: its protocol byte and "SMB".
    if (received.size() < 8) return ProbeReply::Incomplete;
    const std::uint8_t protocol = received[4];
    const bool smb = (protocol == kSmb1 || protocol == kSmb2 || protocol == kSmb3Transform) && received[5] == 'S' &&
                     received[6] == 'M' && received[7] == 'B';
    return smb ? ProbeReply::Smb : ProbeReply::NotSmb;
}

std::optional<std::size_t> directFrameSize(std::span<const std::uint8_t> received) {
    if (received.size() < 4 || received[0] != kSessionMessage) return std::nullopt;
    // Here the whole of received[1] counts, a 24-bit length where frame() writes 17 bits: 00 00 01
    // 2C gives 4 + 300 = 304.
    return 4 + ((std::size_t{received[1]} << 16) | (std::size_t{received[2]} << 8) | received[3]);
}

bool choosesSmb2OnTheConnection(std::span<const std::uint8_t> frame) {
    // Frame header, the SMB2 header, then the NEGOTIATE answer's structure size,
    // security mode and dialect.
    constexpr std::size_t kHeader = 4;
    constexpr std::size_t kSmb2Header = 64;
    constexpr std::uint16_t kNegotiate = 0x0000;
    constexpr std::uint16_t kNegotiateReplySize = 65;
    constexpr std::uint16_t kDialectOnTheConnection = 0x02FF;
    constexpr std::uint32_t kFromServer = 0x00000001;
    // SMB2 fields are little-endian. Neither lambda checks bounds, so both rely on the size test
    // below.
    const auto u16 = [&](std::size_t at) { return static_cast<std::uint16_t>(frame[at] | (frame[at + 1] << 8)); };
    const auto u32 = [&](std::size_t at) { return std::uint32_t{u16(at)} | (std::uint32_t{u16(at + 2)} << 16); };
    // The furthest byte read is the dialect's second, at 4 + 64 + 5 = 73, hence at least 74 bytes.
    // A frame still arriving, or one with further bytes behind it, fails the equality, as does an
    // empty optional.
    if (directFrameSize(frame) != frame.size() || frame.size() < kHeader + kSmb2Header + 6) return false;
    const std::size_t smb = kHeader;
    const bool smb2 = frame[smb] == kSmb2 && frame[smb + 1] == 'S' && frame[smb + 2] == 'M' && frame[smb + 3] == 'B';
    // In order: header size, status 0, command, the flag marking a response, the body's structure
    // size and the dialect. 0x02FF means the server agrees to SMB2 but leaves the exact dialect to
    // a second NEGOTIATE on this connection; an answer that already names one, such as 0x0202,
    // gives false.
    return smb2 && u16(smb + 4) == kSmb2Header && u32(smb + 8) == 0 && u16(smb + 12) == kNegotiate &&
           (u32(smb + 16) & kFromServer) != 0 && u16(smb + kSmb2Header) == kNegotiateReplySize &&
           u16(smb + kSmb2Header + 4) == kDialectOnTheConnection;
}

} // namespace platform
