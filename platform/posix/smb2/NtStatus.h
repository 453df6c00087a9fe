#pragma once
// The NT status codes that the listing path tells apart, and the failure each stands for.
#include "platform/posix/smb2/Smb2Client.h"

#include <cstdint>

namespace platform::smb2::status {

inline constexpr std::uint32_t kSuccess = 0x00000000;
inline constexpr std::uint32_t kPending = 0x00000103;
inline constexpr std::uint32_t kBufferOverflow = 0x80000005;
inline constexpr std::uint32_t kNoMoreFiles = 0x80000006;
inline constexpr std::uint32_t kMoreProcessingRequired = 0xC0000016;
inline constexpr std::uint32_t kNoSuchFile = 0xC000000F;
inline constexpr std::uint32_t kAccessDenied = 0xC0000022;
inline constexpr std::uint32_t kObjectNameInvalid = 0xC0000033;
inline constexpr std::uint32_t kObjectNameNotFound = 0xC0000034;
inline constexpr std::uint32_t kObjectPathInvalid = 0xC0000039;
inline constexpr std::uint32_t kObjectPathNotFound = 0xC000003A;
inline constexpr std::uint32_t kObjectPathSyntaxBad = 0xC000003B;
inline constexpr std::uint32_t kDeletePending = 0xC0000056;
inline constexpr std::uint32_t kLogonFailure = 0xC000006D;
inline constexpr std::uint32_t kAccountRestriction = 0xC000006E;
inline constexpr std::uint32_t kInvalidLogonHours = 0xC000006F;
inline constexpr std::uint32_t kInvalidWorkstation = 0xC0000070;
inline constexpr std::uint32_t kPasswordExpired = 0xC0000071;
inline constexpr std::uint32_t kAccountDisabled = 0xC0000072;
inline constexpr std::uint32_t kNotSupported = 0xC00000BB;
inline constexpr std::uint32_t kNetworkNameDeleted = 0xC00000C9;
inline constexpr std::uint32_t kNetworkAccessDenied = 0xC00000CA;
inline constexpr std::uint32_t kBadNetworkName = 0xC00000CC;
inline constexpr std::uint32_t kRequestNotAccepted = 0xC00000D0;
inline constexpr std::uint32_t kNotADirectory = 0xC0000103;
inline constexpr std::uint32_t kUserSessionDeleted = 0xC0000203;
inline constexpr std::uint32_t kPasswordMustChange = 0xC0000224;
inline constexpr std::uint32_t kAccountLockedOut = 0xC0000234;
inline constexpr std::uint32_t kPathNotCovered = 0xC0000257;
inline constexpr std::uint32_t kNetworkSessionExpired = 0xC000035C;

// The failure a status other than success stands for. Anything not named here is a
// protocol error: the caller cannot act on it differently.
Failure failureOf(std::uint32_t status);

} // namespace platform::smb2::status
