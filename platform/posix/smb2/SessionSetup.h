#pragma once
// SESSION_SETUP, which carries the security tokens of the logon, and LOGOFF.
#include "platform/posix/smb2/ByteCodec.h"

#include <cstdint>
#include <optional>

namespace platform::smb2 {

namespace sessionFlag {
inline constexpr std::uint16_t kGuest = 0x1;
inline constexpr std::uint16_t kNull = 0x2;
inline constexpr std::uint16_t kEncryptData = 0x4;
} // namespace sessionFlag

// The body of a request carrying `token`, with our `securityMode` (signing enabled, or
// also required).
Bytes sessionSetupRequest(ByteView token, std::uint8_t securityMode);

struct SessionSetupReply {
    std::uint16_t sessionFlags = 0;
    ByteView token; // inside the message
};

std::optional<SessionSetupReply> parseSessionSetupReply(ByteView message);


} // namespace platform::smb2
