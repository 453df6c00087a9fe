#pragma once
// NEGOTIATE: the dialects we offer (2.0.2 to 3.1.1) and what the server chose.
#include "platform/posix/smb2/ByteCodec.h"

#include <array>
#include <cstdint>
#include <optional>

namespace platform::smb2 {

namespace dialect {
inline constexpr std::uint16_t k202 = 0x0202;
inline constexpr std::uint16_t k210 = 0x0210;
inline constexpr std::uint16_t k300 = 0x0300;
inline constexpr std::uint16_t k302 = 0x0302;
inline constexpr std::uint16_t k311 = 0x0311;
} // namespace dialect

namespace securityMode {
inline constexpr std::uint16_t kSigningEnabled = 0x1;
inline constexpr std::uint16_t kSigningRequired = 0x2;
} // namespace securityMode

namespace capability {
inline constexpr std::uint32_t kLargeMtu = 0x4;
inline constexpr std::uint32_t kEncryption = 0x40;
} // namespace capability

// What our NEGOTIATE offers besides its GUID, which the validation of a 3.0 and 3.0.2
// negotiate repeats.
inline constexpr std::array<std::uint16_t, 5> kOfferedDialects = {dialect::k202, dialect::k210, dialect::k300,
                                                                  dialect::k302, dialect::k311};
inline constexpr std::uint16_t kOfferedSecurityMode = securityMode::kSigningEnabled;
// Encryption is offered, never used: a server that wants it then says so in its session
// and share flags (instead of refusing access), and the caller falls back.
inline constexpr std::uint32_t kOfferedCapabilities = capability::kLargeMtu | capability::kEncryption;

struct NegotiateOffer {
    std::array<std::uint8_t, 16> clientGuid{};
    std::array<std::uint8_t, 32> salt{}; // for the 3.1.1 pre-authentication hash
};

// The body of the request, to follow a 64-byte header.
Bytes negotiateRequest(const NegotiateOffer& offer);

struct NegotiateReply {
    std::uint16_t dialect = 0;
    std::uint16_t securityMode = 0;
    std::uint32_t capabilities = 0;
    std::array<std::uint8_t, 16> serverGuid{};
    std::uint32_t maxTransactSize = 0;
    ByteView securityBlob; // inside the message
};

// The reply's body, `message` being the whole message from its header on. Nothing when
// it is malformed, names a dialect we did not offer, or (3.1.1) lacks its SHA-512
// pre-authentication context.
std::optional<NegotiateReply> parseNegotiateReply(ByteView message);

} // namespace platform::smb2
