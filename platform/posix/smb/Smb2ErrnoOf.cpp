/*
 * Maps each SMB2 client failure to one errno value through a switch without a default.
 */
#include "platform/posix/smb/Smb2ErrnoOf.h"

#include <cerrno>

namespace platform {

int errnoOf(smb2::Failure failure) {
    switch (failure) {
    case smb2::Failure::NoAnswer: return ETIMEDOUT;
    case smb2::Failure::Refused: return ECONNRESET;
    case smb2::Failure::AccessDenied:
    case smb2::Failure::LogonFailure: return EACCES;
    case smb2::Failure::BadShareName:
    case smb2::Failure::NotFound: return ENOENT;
    case smb2::Failure::ProtocolError: return EPROTO;
    case smb2::Failure::FallBack: break;
    }
    // Reached by FallBack and by any value outside the listed cases.
    return EIO;
}

} // namespace platform
