/*
 * Sorts an errno into four report categories without touching any state; 0 has no case and comes
 * out as ListingFailed.
 */
#include "platform/posix/smb/SmbFailureOf.h"

#include <cerrno>

namespace platform {

SmbFailure smbFailureOf(int error) {
    switch (error) {
    case ECONNREFUSED: return SmbFailure::PortClosed;
    case ETIMEDOUT: return SmbFailure::NoAnswer;
    case EACCES:
    case EPERM: return SmbFailure::AccessDenied;
    default: return SmbFailure::ListingFailed;
    }
}

} // namespace platform
