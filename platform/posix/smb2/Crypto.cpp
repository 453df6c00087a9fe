/*
 * Wraps nettle's digests, MACs and RC4 as plain functions over byte views, with system randomness
 * and a byte comparison beside them. Each digest or MAC call sets up its own context, feeds it the
 * parts in order and reads the result, so nothing carries over between calls. Rc4 is the
 * exception: its State lives as long as the object and remembers the position in the key stream.
 */
#include "platform/posix/smb2/Crypto.h"

#include "platform/SecureZero.h"

#include <nettle/arcfour.h>
#include <nettle/cmac.h>
#include <nettle/hmac.h>
#include <nettle/md4.h>
#include <nettle/md5.h>
#include <nettle/sha2.h>
#include <sys/random.h>

#include <cerrno>
#include <stdexcept>

namespace platform::smb2 {

// Not copyable, so that no second key stream state arises that would repeat the same bytes.
struct Rc4::State {
    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    // The key stream's state gives the key away.
    ~State() { secureZero(&context, sizeof context); }
    arcfour_ctx context{};
};

Block16 md4(ByteView data) {
    md4_ctx context{};
    md4_init(&context);
    md4_update(&context, data.size(), data.data());
    Block16 out{};
    md4_digest(&context, out.size(), out.data());
    // Its input is a password.
    secureZero(&context, sizeof context);
    return out;
}

Block16 md5(Parts data) {
    md5_ctx context{};
    md5_init(&context);
    // Part borders leave no trace in the digest: "ab" then "c" hashes like "abc".
    for (const ByteView part : data) md5_update(&context, part.size(), part.data());
    Block16 out{};
    md5_digest(&context, out.size(), out.data());
    return out;
}

Block16 hmacMd5(ByteView key, Parts data) {
    hmac_md5_ctx context{};
    // HMAC takes a key of any length; one longer than the 64-byte block is hashed first.
    hmac_md5_set_key(&context, key.size(), key.data());
    for (const ByteView part : data) hmac_md5_update(&context, part.size(), part.data());
    Block16 out{};
    hmac_md5_digest(&context, out.size(), out.data());
    secureZero(&context, sizeof context); // it holds the key
    return out;
}

Digest32 hmacSha256(ByteView key, Parts data) {
    hmac_sha256_ctx context{};
    hmac_sha256_set_key(&context, key.size(), key.data());
    for (const ByteView part : data) hmac_sha256_update(&context, part.size(), part.data());
    Digest32 out{};
    hmac_sha256_digest(&context, out.size(), out.data());
    secureZero(&context, sizeof context); // it holds the key
    return out;
}

Digest64 sha512(Parts data) {
    sha512_ctx context{};
    sha512_init(&context);
    for (const ByteView part : data) sha512_update(&context, part.size(), part.data());
    Digest64 out{};
    sha512_digest(&context, out.size(), out.data());
    return out;
}

Block16 aes128Cmac(const Block16& key, Parts data) {
    cmac_aes128_ctx context{};
    // No length is passed: Block16 fixes the key at the 16 bytes AES-128 needs.
    cmac_aes128_set_key(&context, key.data());
    for (const ByteView part : data) cmac_aes128_update(&context, part.size(), part.data());
    Block16 out{};
    cmac_aes128_digest(&context, out.size(), out.data());
    secureZero(&context, sizeof context); // it holds the key
    return out;
}

// nettle takes RC4 keys of 1 to 256 bytes.
Rc4::Rc4(ByteView key) : state_(std::make_unique<State>()) {
    arcfour_set_key(&state_->context, key.size(), key.data());
}
// Defaulted here and not in the header, because unique_ptr can delete State only where it is a
// complete type.
Rc4::~Rc4() = default;
// The state moves along, so the target goes on mid-stream; the source is left without one and must
// not call apply().
Rc4::Rc4(Rc4&&) noexcept = default;
Rc4& Rc4::operator=(Rc4&&) noexcept = default;

void Rc4::apply(std::span<std::uint8_t> data) {
    // Works in place, and encrypting and decrypting are the same XOR. Both ends must therefore
    // process the same bytes in the same order.
    arcfour_crypt(&state_->context, data.size(), data.data(), data.data());
}

void randomBytes(std::span<std::uint8_t> out) {
    std::size_t filled = 0;
    while (filled < out.size()) {
        // getrandom may return less than asked: with 256 of 300 bytes filled, the next turn asks
        // for 44 at offset 256.
        const ssize_t got = ::getrandom(out.data() + filled, out.size() - filled, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) throw std::runtime_error("no random source");
        filled += static_cast<std::size_t>(got);
    }
}

bool sameBytes(ByteView a, ByteView b) {
    if (a.size() != b.size()) return false;
    std::uint8_t difference = 0;
    // Differences pile up in one byte without an early exit: 0x5A against 0x5B leaves bit 0 set to
    // the end.
    for (std::size_t i = 0; i < a.size(); ++i) difference |= a[i] ^ b[i];
    return difference == 0;
}

} // namespace platform::smb2
