#pragma once
// The NTLMv2 computations: the response key, the responses and the session base key, the
// MIC over the three messages, and message signatures (which SPNEGO's mechListMIC uses).
#include "platform/posix/smb2/ByteCodec.h"
#include "platform/posix/smb2/Crypto.h"

#include <array>
#include <cstdint>

namespace platform::smb2 {

using Challenge8 = std::array<std::uint8_t, 8>;

// NTOWFv2 from UTF-16LE password, user and domain; the user name is upper-cased here
// (ASCII, Latin-1, Greek and Cyrillic letters).
Block16 ntowfv2(ByteView password, ByteView user, ByteView domain);

struct NtlmV2Response {
    Bytes ntResponse; // NTProofStr followed by the client's blob
    Block16 sessionBaseKey{};
};

// The NT response for `targetInfo` (as the AUTHENTICATE message will carry it) at `time`
// (FILETIME), and the session base key.
NtlmV2Response ntlmv2Response(const Block16& responseKey, const Challenge8& serverChallenge,
                              const Challenge8& clientChallenge, std::uint64_t time, ByteView targetInfo);

// The LMv2 response (24 bytes).
Bytes lmv2Response(const Block16& responseKey, const Challenge8& serverChallenge, const Challenge8& clientChallenge);

// `key` encrypted with RC4 under `with`: the exchanged session key.
Block16 rc4Encrypted(const Block16& with, const Block16& key);

// The MIC: HMAC-MD5 over the three messages, the last with its MIC field zero.
Block16 ntlmMic(const Block16& exportedSessionKey, ByteView negotiate, ByteView challenge, ByteView authenticate);

// Signatures of one direction of an NTLMv2 session with extended session security.
class NtlmSigner {
public:
    enum class Direction { ClientToServer, ServerToClient };

    // `sealChecksum`: the checksum is RC4-encrypted (key exchange was negotiated).
    NtlmSigner(const Block16& exportedSessionKey, Direction direction, bool sealChecksum);

    const Block16& signingKey() const { return signingKey_; }
    const Block16& sealingKey() const { return sealingKey_; }

    // The 16-byte signature of the next message in this direction.
    Bytes sign(ByteView message);

private:
    Block16 signingKey_{};
    Block16 sealingKey_{};
    Rc4 seal_;
    bool sealChecksum_;
    std::uint32_t sequence_ = 0;
};

} // namespace platform::smb2
