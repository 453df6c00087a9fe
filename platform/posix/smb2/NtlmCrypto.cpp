/*
 * Derives the NTLMv2 keys and computes the responses, the MIC and the signatures from them. The
 * path runs from ntowfv2 to the response key, from there to the session base key, and from the
 * exported session key to the MIC and the signer. The free functions keep no state; NtlmSigner
 * does, so it serves one direction and its calls have to follow the order of the messages.
 */
#include "platform/posix/smb2/NtlmCrypto.h"

#include "platform/SecureZero.h"

#include <algorithm>

namespace platform::smb2 {
namespace {

// In most of these ranges a capital sits 0x20 lower, as with 0xE9 and 0xC9. The division sign 0xF7
// and the final sigma 0x3C2 lie inside the ranges but have no capital there, so they stay as they
// are.
char16_t upper(char16_t c) {
    if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7) || (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) ||
        (c >= 0x430 && c <= 0x44F))
        return static_cast<char16_t>(c - 0x20);
    if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 0x50);
    // This letter's capital lies outside Latin-1, so no fixed distance fits.
    if (c == 0xFF) return 0x178;
    return c;
}

// The magic constants count with their terminating NUL.
constexpr char kClientSigning[] = "session key to client-to-server signing key magic constant";
constexpr char kClientSealing[] = "session key to client-to-server sealing key magic constant";
constexpr char kServerSigning[] = "session key to server-to-client signing key magic constant";
constexpr char kServerSealing[] = "session key to server-to-client sealing key magic constant";

// Taking the constant as an array keeps its full length in N. A length from strlen would drop the
// NUL and give different keys.
template <std::size_t N>
Block16 derivedKey(const Block16& exported, const char (&constant)[N]) {
    return md5({exported, ByteView(reinterpret_cast<const std::uint8_t*>(constant), N)});
}

} // namespace

Block16 ntowfv2(ByteView password, ByteView user, ByteView domain) {
    Bytes upperUser(user.begin(), user.end());
    // The units are little-endian: 61 00 is read as 0x0061 and written back as 41 00. An odd last
    // byte is left alone.
    for (std::size_t i = 0; i + 1 < upperUser.size(); i += 2) {
        const char16_t c = upper(static_cast<char16_t>(upperUser[i] | upperUser[i + 1] << 8));
        upperUser[i] = static_cast<std::uint8_t>(c & 0xFF);
        upperUser[i + 1] = static_cast<std::uint8_t>(c >> 8);
    }
    // The hash is enough to compute responses without the password, so it is wiped after use. The
    // domain enters the HMAC in the case it was given.
    Block16 ntHash = md4(password);
    const Block16 responseKey = hmacMd5(ntHash, {upperUser, domain});
    wipeBytes(ntHash);
    return responseKey;
}

NtlmV2Response ntlmv2Response(const Block16& responseKey, const Challenge8& serverChallenge,
                              const Challenge8& clientChallenge, std::uint64_t time, ByteView targetInfo) {
    Bytes blob;
    ByteWriter out(blob);
    out.u8(1); // response version
    out.u8(1); // highest version understood
    out.zeros(6);
    out.u64(time);
    out.bytes(clientChallenge);
    out.zeros(4);
    out.bytes(targetInfo);
    out.zeros(4);
    // The proof covers the time, the client challenge and the target info, so the blob must be
    // sent exactly as hashed. The full response is 16 + 28 + 4 = 48 bytes plus the target info.
    const Block16 proof = hmacMd5(responseKey, {serverChallenge, blob});
    NtlmV2Response response;
    ByteWriter ntResponse(response.ntResponse);
    ntResponse.bytes(proof);
    ntResponse.bytes(blob);
    response.sessionBaseKey = hmacMd5(responseKey, {proof});
    return response;
}

Bytes lmv2Response(const Block16& responseKey, const Challenge8& serverChallenge, const Challenge8& clientChallenge) {
    const Block16 proof = hmacMd5(responseKey, {serverChallenge, clientChallenge});
    Bytes response;
    ByteWriter out(response);
    out.bytes(proof);
    out.bytes(clientChallenge);
    return response;
}

// The work is done on a copy, so the caller's key stays in plain form.
Block16 rc4Encrypted(const Block16& with, const Block16& key) {
    Block16 out = key;
    Rc4(with).apply(out);
    return out;
}

Block16 ntlmMic(const Block16& exportedSessionKey, ByteView negotiate, ByteView challenge, ByteView authenticate) {
    return hmacMd5(exportedSessionKey, {negotiate, challenge, authenticate});
}

// The members are initialized in the order of their declaration, so sealingKey_ has to stay
// declared before seal_, which is keyed from it.
NtlmSigner::NtlmSigner(const Block16& exportedSessionKey, Direction direction, bool sealChecksum)
    : signingKey_(direction == Direction::ClientToServer ? derivedKey(exportedSessionKey, kClientSigning)
                                                          : derivedKey(exportedSessionKey, kServerSigning)),
      sealingKey_(direction == Direction::ClientToServer ? derivedKey(exportedSessionKey, kClientSealing)
                                                          : derivedKey(exportedSessionKey, kServerSealing)),
      seal_(sealingKey_), sealChecksum_(sealChecksum) {}

// Each call uses up a sequence number, starting at 0, and with sealChecksum_ also 8 bytes of the
// RC4 stream. Signing a message twice therefore gives two different signatures.
Bytes NtlmSigner::sign(ByteView message) {
    Bytes sequence;
    ByteWriter(sequence).u32(sequence_++);
    const Block16 digest = hmacMd5(signingKey_, {sequence, message});
    Bytes signature;
    ByteWriter out(signature);
    out.u32(1); // version
    out.bytes(ByteView(digest).first(8));
    // Only the 8 checksum bytes behind the version are encrypted; the version and the sequence
    // number stay readable.
    if (sealChecksum_) seal_.apply(std::span(signature).subspan(4, 8));
    out.bytes(sequence);
    return signature;
}

} // namespace platform::smb2
