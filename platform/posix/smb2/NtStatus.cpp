#include "platform/posix/smb2/NtStatus.h"

namespace platform::smb2::status {

Failure failureOf(std::uint32_t status) {
    switch (status) {
    case kAccessDenied:
    case kNetworkAccessDenied: return Failure::AccessDenied;
    case kLogonFailure:
    case kAccountRestriction:
    case kInvalidLogonHours:
    case kInvalidWorkstation:
    case kPasswordExpired:
    case kAccountDisabled:
    case kPasswordMustChange:
    case kAccountLockedOut: return Failure::LogonFailure;
    case kBadNetworkName: return Failure::BadShareName;
    case kNoSuchFile:
    case kObjectNameInvalid:
    case kObjectNameNotFound:
    case kObjectPathInvalid:
    case kObjectPathNotFound:
    case kObjectPathSyntaxBad:
    case kDeletePending:
    case kNotADirectory: return Failure::NotFound;
    // DFS referrals and whatever the server will not do for this client: libsmbclient can.
    case kPathNotCovered:
    case kNotSupported: return Failure::FallBack;
    // The server let go of the session or the share, or takes no more connections.
    case kNetworkNameDeleted:
    case kUserSessionDeleted:
    case kNetworkSessionExpired:
    case kRequestNotAccepted: return Failure::Refused;
    default: return Failure::ProtocolError;
    }
}

} // namespace platform::smb2::status
