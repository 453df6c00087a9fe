#pragma once
// Signatures of SMB2 messages: HMAC-SHA256 with the session key for 2.0.2 and 2.1,
// AES-128-CMAC with a derived key for 3.0 and 3.0.2 (fixed context) and 3.1.1 (the
// pre-authentication hash as context).
#include "platform/posix/smb2/ByteCodec.h"
#include "platform/posix/smb2/Crypto.h"

#include <cstdint>
#include <span>

namespace platform::smb2 {

// The counter-mode key derivation with HMAC-SHA256 that SMB 3 uses: one 128-bit block.
// `label` and `context` are taken as given (their NULs included).
Block16 deriveKey(const Block16& key, ByteView label, ByteView context);

class MessageSigner {
public:
    // `preauthHash` is used by 3.1.1 only.
    MessageSigner(std::uint16_t dialect, const Block16& sessionKey, ByteView preauthHash);

    const Block16& key() const { return key_; }

    // Sets the signed flag and writes the signature of `message` (at least a header).
    void sign(std::span<std::uint8_t> message) const;
    // Whether `message` carries the signature its bytes call for.
    bool verify(ByteView message) const;

private:
    Block16 signature(ByteView message) const;

    bool cmac_;
    Block16 key_{};
};

} // namespace platform::smb2
