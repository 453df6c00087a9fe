#pragma once
// The SPNEGO wrapping of the NTLMSSP tokens (DER): our NegTokenInit and NegTokenResp,
// and the server's hints and replies, parsed as hostile.
#include "platform/posix/smb2/ByteCodec.h"

#include <cstdint>
#include <optional>

namespace platform::smb2 {

namespace negState {
inline constexpr std::uint8_t kAcceptCompleted = 0;
inline constexpr std::uint8_t kAcceptIncomplete = 1;
inline constexpr std::uint8_t kReject = 2;
inline constexpr std::uint8_t kRequestMic = 3;
} // namespace negState

// The DER of the mechanism list we send (NTLMSSP alone), which the mechListMIC covers.
ByteView ntlmMechTypeList();

// The first token of the logon: GSS-API framing, NegTokenInit offering NTLMSSP with
// `ntlmToken` as its mechToken.
Bytes spnegoInit(ByteView ntlmToken);

// A NegTokenResp with `ntlmToken` and, when not empty, `mechListMic`.
Bytes spnegoResponse(ByteView ntlmToken, ByteView mechListMic);

struct SpnegoReply {
    std::optional<std::uint8_t> state;
    bool ntlmMech = true; // false when the server named another mechanism
    ByteView responseToken;
    ByteView mechListMic;
};

// A NegTokenResp from the server; nothing when it is not well-formed DER of that shape.
std::optional<SpnegoReply> parseSpnegoReply(ByteView token);

// Whether the server's NEGOTIATE hint (NegTokenInit, often NegTokenInit2) lists NTLMSSP.
// An empty hint says nothing against it; nothing when the hint is malformed.
std::optional<bool> hintOffersNtlm(ByteView hint);

} // namespace platform::smb2
