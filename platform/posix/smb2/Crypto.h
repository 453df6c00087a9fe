#pragma once
// The few primitives that NTLM and SMB2 signing need, over nettle.
#include "platform/posix/smb2/ByteCodec.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>

namespace platform::smb2 {

using Block16 = std::array<std::uint8_t, 16>;
using Digest32 = std::array<std::uint8_t, 32>;
using Digest64 = std::array<std::uint8_t, 64>;
// Messages made of parts, so that a signature never needs a copy of a large reply.
using Parts = std::initializer_list<ByteView>;

Block16 md4(ByteView data);
Block16 md5(Parts data);
Block16 hmacMd5(ByteView key, Parts data);
Digest32 hmacSha256(ByteView key, Parts data);
Digest64 sha512(Parts data);
Block16 aes128Cmac(const Block16& key, Parts data);

// An RC4 key stream; each call goes on where the last one stopped.
class Rc4 {
public:
    explicit Rc4(ByteView key);
    ~Rc4();
    Rc4(const Rc4&) = delete;
    Rc4& operator=(const Rc4&) = delete;
    Rc4(Rc4&&) noexcept;
    Rc4& operator=(Rc4&&) noexcept;

    void apply(std::span<std::uint8_t> data);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Bytes from the system's random source (getrandom); throws when it has none.
void randomBytes(std::span<std::uint8_t> out);

// Equal contents, compared in time that does not depend on where they differ.
bool sameBytes(ByteView a, ByteView b);

} // namespace platform::smb2
