/*
 * Computes the 16-byte signature of an SMB2 message, writes it into outgoing headers and checks it
 * on incoming ones. The constructor fixes algorithm and key from the dialect, and no method
 * changes them later. sign() and verify() both rest on signature(), so the two directions cover
 * the same bytes.
 */
#include "platform/posix/smb2/Signing.h"

#include "platform/posix/smb2/Header.h"
#include "platform/posix/smb2/Negotiate.h"

#include <algorithm>

namespace platform::smb2 {
namespace {

// Labels and contexts count with their terminating NUL.
constexpr char k30Label[] = "SMB2AESCMAC";
constexpr char k30Context[] = "SmbSign";
constexpr char k311Label[] = "SMBSigningKey";

template <std::size_t N>
ByteView text(const char (&withNul)[N]) {
    return {reinterpret_cast<const std::uint8_t*>(withNul), N};
}

} // namespace

Block16 deriveKey(const Block16& key, ByteView label, ByteView context) {
    constexpr std::uint8_t counter[4] = {0, 0, 0, 1};
    constexpr std::uint8_t separator[1] = {0};
    constexpr std::uint8_t bits[4] = {0, 0, 0, 128};
    // One HMAC gives 32 bytes and 16 are wanted, so a single round with counter 1 is enough.
    const Digest32 full = hmacSha256(key, {counter, label, separator, context, bits});
    Block16 out{};
    std::copy_n(full.begin(), out.size(), out.begin());
    return out;
}

MessageSigner::MessageSigner(std::uint16_t dialect, const Block16& sessionKey, ByteView preauthHash)
    : cmac_(dialect >= dialect::k300) {
    // 3.1.1 must be tested first, since it also sets cmac_ and would otherwise get the fixed
    // context.
    if (dialect == dialect::k311)
        key_ = deriveKey(sessionKey, text(k311Label), preauthHash);
    else if (cmac_)
        key_ = deriveKey(sessionKey, text(k30Label), text(k30Context));
    else
        key_ = sessionKey;
}

Block16 MessageSigner::signature(ByteView message) const {
    // The signature field counts as zeros.
    constexpr std::uint8_t zeros[kSignatureSize] = {};
    const ByteView before = message.first(kSignatureOffset);
    const ByteView after = message.subspan(kSignatureOffset + kSignatureSize);
    if (cmac_) return aes128Cmac(key_, {before, zeros, after});
    const Digest32 full = hmacSha256(key_, {before, zeros, after});
    Block16 out{};
    std::copy_n(full.begin(), out.size(), out.begin());
    return out;
}

void MessageSigner::sign(std::span<std::uint8_t> message) const {
    // The flags are among the signed bytes, so the bit has to be set before signature() runs.
    message[kFlagsOffset] |= flags::kSigned;
    const Block16 value = signature(message);
    std::copy(value.begin(), value.end(), message.begin() + kSignatureOffset);
}

bool MessageSigner::verify(ByteView message) const {
    // signature() slices at fixed offsets without a check, so shorter input must be turned away
    // first.
    if (message.size() < kHeaderSize) return false;
    return sameBytes(signature(message), message.subspan(kSignatureOffset, kSignatureSize));
}

} // namespace platform::smb2
