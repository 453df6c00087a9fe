#pragma once
// The 3.1.1 pre-authentication integrity hash: SHA-512 chained over every NEGOTIATE and
// SESSION_SETUP message up to the last request of the logon. Signing keys derive from it,
// so a change to any of those messages on the way makes the final reply's signature fail.
#include "platform/posix/smb2/ByteCodec.h"
#include "platform/posix/smb2/Crypto.h"

namespace platform::smb2 {

class PreauthHash {
public:
    void add(ByteView message) { value_ = sha512({value_, message}); }
    const Digest64& value() const { return value_; }

private:
    Digest64 value_{};
};

} // namespace platform::smb2
