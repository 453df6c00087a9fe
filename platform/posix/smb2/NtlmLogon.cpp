/*
 * Runs the client's side of an NTLMv2 logon inside SPNEGO tokens. The calls go in order: start()
 * gives the first token, answer() turns the server's challenge into the second, and finish()
 * judges the server's last one. start() keeps its message for the MIC, and answer() leaves the
 * session key and the key exchange choice that finish() needs to check the server's signature. An
 * anonymous logon takes a shorter path that sets no session key.
 */
#include "platform/posix/smb2/NtlmLogon.h"

#include "platform/posix/smb2/NtlmMessages.h"
#include "platform/posix/smb2/Spnego.h"
#include "platform/posix/smb2/Utf16.h"

#include "platform/SecureZero.h"

#include <limits>
#include <utility>

namespace platform::smb2 {
namespace {

// These flags are offered in start() and later mask what the server's challenge may turn on.
constexpr std::uint32_t kOurFlags = ntlmFlag::kUnicode | ntlmFlag::kRequestTarget | ntlmFlag::kSign |
                                    ntlmFlag::kNtlm | ntlmFlag::kAlwaysSign | ntlmFlag::kExtendedSessionSecurity |
                                    ntlmFlag::k128 | ntlmFlag::kKeyExchange | ntlmFlag::k56;
// Each field of the AUTHENTICATE message has a 16-bit length.
constexpr std::size_t kMaxField = std::numeric_limits<std::uint16_t>::max();

} // namespace

NtlmLogon::NtlmLogon(Credentials credentials, const LogonRandomness& randomness, std::string targetName)
    : credentials_(std::move(credentials)), random_(randomness), targetName_(std::move(targetName)) {}

// After a key exchange sessionKey_ is a copy of the random exported key, so both have to be wiped.
NtlmLogon::~NtlmLogon() {
    wipeSecret(credentials_.password);
    wipeBytes(random_.exportedSessionKey);
    wipeBytes(sessionKey_);
}

Bytes NtlmLogon::start() {
    negotiate_ = ntlmNegotiate(kOurFlags);
    return spnegoInit(negotiate_);
}

Outcome<Bytes> NtlmLogon::answer(ByteView serverToken) {
    const std::optional<SpnegoReply> reply = parseSpnegoReply(serverToken);
    // A token without a state is accepted, but a state other than accept-incomplete cannot
    // accompany a challenge.
    if (!reply || !reply->ntlmMech || reply->responseToken.empty() ||
        (reply->state && *reply->state != negState::kAcceptIncomplete))
        return Failure::ProtocolError;
    const ByteView challengeMessage = reply->responseToken;
    const std::optional<NtlmChallenge> challenge = parseNtlmChallenge(challengeMessage);
    if (!challenge || !(challenge->flags & ntlmFlag::kUnicode)) return Failure::ProtocolError;
    // This comes before the checks on session security and on the credentials, because an
    // anonymous answer derives no keys.
    if (anonymous()) return answerAnonymous(*challenge);
    // Without extended session security the keys come from NTLMv1's rules; a server that
    // insists on them is left to libsmbclient.
    if (!(challenge->flags & ntlmFlag::kExtendedSessionSecurity)) return Failure::FallBack;

    const std::optional<Bytes> user = utf16leFromUtf8(credentials_.user);
    std::optional<Bytes> password = utf16leFromUtf8(credentials_.password);
    const std::optional<Bytes> domain = utf16leFromUtf8(credentials_.domain);
    const std::optional<Bytes> targetName = utf16leFromUtf8(targetName_);
    Bytes noPassword;
    // Both arms are lvalues of the same type, so the guard is given the password buffer itself and
    // not a temporary copy. That is why password is not const. noPassword stands in when the
    // conversion failed, and it is declared first so that it outlives the guard.
    const WipedOnExit passwordWiped(password ? *password : noPassword);
    // The password has no length limit here, since only values derived from it are sent.
    if (!user || !password || !domain || user->size() > kMaxField || domain->size() > kMaxField)
        return Failure::LogonFailure;
    if (!targetName || targetName->size() > kMaxField) return Failure::ProtocolError;
    Block16 responseKey = ntowfv2(*password, *user, *domain);
    const WipedOnExit responseKeyWiped(responseKey);

    // With the server's timestamp the LM response is left empty and the messages carry a MIC.
    const bool withMic = challenge->timestamp.has_value();
    // The target info has to be final before the response is computed, because the proof covers
    // its bytes.
    const Bytes targetInfo = clientTargetInfo(challenge->targetInfo, *targetName, withMic);
    const std::uint64_t time = withMic ? *challenge->timestamp : random_.time;
    NtlmV2Response response =
        ntlmv2Response(responseKey, challenge->serverChallenge, random_.clientChallenge, time, targetInfo);
    const WipedOnExit baseKeyWiped(response.sessionBaseKey);
    // The response grows with the target info that the server sent, so its size is known only now.
    if (response.ntResponse.size() > kMaxField) return Failure::ProtocolError;
    // Empty means 24 zero bytes here, the length of a real LMv2 response, and not a field without
    // bytes.
    const Bytes lmResponse = withMic ? Bytes(24, 0)
                                     : lmv2Response(responseKey, challenge->serverChallenge, random_.clientChallenge);

    keyExchange_ = (challenge->flags & ntlmFlag::kKeyExchange) != 0;
    Block16 encryptedKey{};
    // With key exchange the session key is our random one, sent encrypted under the base key.
    // Without it the base key itself serves, and no key is sent.
    if (keyExchange_) {
        sessionKey_ = random_.exportedSessionKey;
        encryptedKey = rc4Encrypted(response.sessionBaseKey, sessionKey_);
    } else {
        sessionKey_ = response.sessionBaseKey;
    }

    NtlmAuthenticate fields;
    // Only flags that the server also set are kept. If it left out kKeyExchange, the bit drops out
    // here too, in step with keyExchange_.
    fields.flags = challenge->flags & (kOurFlags | ntlmFlag::kTargetInfo);
    fields.lmResponse = lmResponse;
    fields.ntResponse = response.ntResponse;
    fields.domain = *domain;
    fields.user = *user;
    if (keyExchange_) fields.encryptedSessionKey = encryptedKey;
    Bytes authenticate = ntlmAuthenticate(fields);
    if (!withMic) return spnegoResponse(authenticate, {});

    // The MIC is computed while its own field is still zero and written into the message
    // afterwards. Both steps must come before the message is wrapped, or the token would carry it
    // without the MIC.
    const Block16 mic = ntlmMic(sessionKey_, negotiate_, challengeMessage, authenticate);
    std::copy(mic.begin(), mic.end(), authenticate.begin() + kMicOffset);
    // The signer is new, so the list is signed with sequence number 0. finish() makes its own for
    // the other direction, which has separate keys.
    NtlmSigner signer(sessionKey_, NtlmSigner::Direction::ClientToServer, keyExchange_);
    return spnegoResponse(authenticate, signer.sign(ntlmMechTypeList()));
}

Outcome<Bytes> NtlmLogon::answerAnonymous(const NtlmChallenge& challenge) {
    // An anonymous logon is marked by an LM response of a single zero byte, along with the flag
    // below.
    constexpr std::uint8_t lmResponse[1] = {0};
    NtlmAuthenticate fields;
    // Key exchange is masked out because there is no session key to send.
    fields.flags = (challenge.flags & (kOurFlags | ntlmFlag::kTargetInfo) & ~ntlmFlag::kKeyExchange) |
                   ntlmFlag::kAnonymous;
    fields.lmResponse = lmResponse;
    return spnegoResponse(ntlmAuthenticate(fields), {});
}

std::optional<Failure> NtlmLogon::finish(ByteView serverToken) {
    // Without a last token there is nothing to judge, and the logon counts as complete.
    if (serverToken.empty()) return std::nullopt;
    const std::optional<SpnegoReply> reply = parseSpnegoReply(serverToken);
    if (!reply || !reply->ntlmMech) return Failure::ProtocolError;
    // Comparing an optional that holds no value gives false, so a token without a state passes
    // this test and the next.
    if (reply->state == negState::kReject) return Failure::LogonFailure;
    if (reply->state && *reply->state != negState::kAcceptCompleted) return Failure::ProtocolError;
    // The signature is compared only when the server sent one, and an anonymous logon has no
    // session key to compute it with.
    if (reply->mechListMic.empty() || anonymous()) return std::nullopt;
    NtlmSigner signer(sessionKey_, NtlmSigner::Direction::ServerToClient, keyExchange_);
    // The server signs the same list of mechanisms, so the expected signature is computed here
    // from our own list and the server's keys.
    if (!sameBytes(signer.sign(ntlmMechTypeList()), reply->mechListMic)) return Failure::ProtocolError;
    return std::nullopt;
}

} // namespace platform::smb2
