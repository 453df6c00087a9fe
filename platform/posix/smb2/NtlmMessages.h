#pragma once
// The three NTLMSSP messages: our NEGOTIATE and AUTHENTICATE, and the server's CHALLENGE
// with its target information (AV pairs), parsed as hostile.
#include "platform/posix/smb2/ByteCodec.h"

#include <array>
#include <cstdint>
#include <optional>

namespace platform::smb2 {

namespace ntlmFlag {
inline constexpr std::uint32_t kUnicode = 0x00000001;
inline constexpr std::uint32_t kRequestTarget = 0x00000004;
inline constexpr std::uint32_t kSign = 0x00000010;
inline constexpr std::uint32_t kNtlm = 0x00000200;
inline constexpr std::uint32_t kAnonymous = 0x00000800;
inline constexpr std::uint32_t kAlwaysSign = 0x00008000;
inline constexpr std::uint32_t kExtendedSessionSecurity = 0x00080000;
inline constexpr std::uint32_t kTargetInfo = 0x00800000;
inline constexpr std::uint32_t k128 = 0x20000000;
inline constexpr std::uint32_t kKeyExchange = 0x40000000;
inline constexpr std::uint32_t k56 = 0x80000000;
} // namespace ntlmFlag

// Where the AUTHENTICATE message holds its MIC.
inline constexpr std::size_t kMicOffset = 72;

Bytes ntlmNegotiate(std::uint32_t flags);

struct NtlmChallenge {
    std::uint32_t flags = 0;
    std::array<std::uint8_t, 8> serverChallenge{};
    ByteView targetInfo; // inside the message, up to and with its end-of-list pair
    std::optional<std::uint64_t> timestamp; // MsvAvTimestamp
};

// Nothing when the message is not a CHALLENGE, a field lies outside it, or the target
// information does not end with its end-of-list pair.
std::optional<NtlmChallenge> parseNtlmChallenge(ByteView message);

// The target information our AUTHENTICATE answers `serverInfo` with: the server's pairs,
// the flag that says the message carries a MIC when `withMic`, and the service we mean to
// reach, `targetName` (UTF-16LE), when it is not empty, so that a server that checks it
// sees a logon relayed from elsewhere. A target name the server sent is not repeated.
Bytes clientTargetInfo(ByteView serverInfo, ByteView targetName, bool withMic);

struct NtlmAuthenticate {
    std::uint32_t flags = 0;
    ByteView lmResponse;
    ByteView ntResponse;
    ByteView domain;      // UTF-16LE
    ByteView user;        // UTF-16LE
    ByteView workstation; // UTF-16LE
    ByteView encryptedSessionKey;
};

// The AUTHENTICATE message with a zero MIC (at kMicOffset), to be filled in when used.
Bytes ntlmAuthenticate(const NtlmAuthenticate& fields);

} // namespace platform::smb2
