#pragma once
// The client side of an NTLMSSP logon inside SPNEGO: NTLMv2 with key exchange and a MIC
// when the server's challenge carries a timestamp, or an anonymous (null) logon.
#include "platform/posix/smb2/ByteCodec.h"
#include "platform/posix/smb2/Crypto.h"
#include "platform/posix/smb2/Smb2Client.h"
#include "platform/posix/smb2/NtlmCrypto.h"

#include <cstdint>
#include <optional>
#include <string>

namespace platform::smb2 {

struct NtlmChallenge;

// What a logon needs of chance and of the clock, given from outside so that the logon
// itself is a pure computation.
struct LogonRandomness {
    Challenge8 clientChallenge{};
    Block16 exportedSessionKey{};
    std::uint64_t time = 0; // now, as FILETIME
};

class NtlmLogon {
public:
    // `targetName` is the service logged on to, "cifs/" and the server's name as we reach
    // it; empty, the AUTHENTICATE names none.
    NtlmLogon(Credentials credentials, const LogonRandomness& randomness, std::string targetName);
    // The password and the keys made from it are wiped when the logon goes.
    ~NtlmLogon();
    NtlmLogon(const NtlmLogon&) = delete;
    NtlmLogon& operator=(const NtlmLogon&) = delete;

    bool anonymous() const { return credentials_.user.empty(); }

    // The first token: SPNEGO NegTokenInit carrying the NTLM NEGOTIATE message.
    Bytes start();
    // The answer to the server's token that carries its CHALLENGE.
    Outcome<Bytes> answer(ByteView serverToken);
    // Checks the server's last token: the logon completed, and its mechListMIC, when
    // there is one, is right.
    std::optional<Failure> finish(ByteView serverToken);

    // The key that SMB2 signing starts from; zeros for an anonymous logon.
    const Block16& sessionKey() const { return sessionKey_; }

private:
    Outcome<Bytes> answerAnonymous(const NtlmChallenge& challenge);

    Credentials credentials_;
    LogonRandomness random_;
    std::string targetName_;
    Bytes negotiate_;
    Block16 sessionKey_{};
    bool keyExchange_ = false;
};

} // namespace platform::smb2
