/*
 * Maps each failure kind to a fixed English string literal, which the caller must not free.
 */
#include "platform/posix/smb2/Smb2Client.h"

namespace platform::smb2 {

const char* describe(Failure failure) {
    switch (failure) {
    case Failure::NoAnswer: return "no answer";
    case Failure::Refused: return "connection refused or closed";
    case Failure::AccessDenied: return "access denied";
    case Failure::LogonFailure: return "logon failure";
    case Failure::BadShareName: return "bad share name";
    case Failure::NotFound: return "not found";
    case Failure::FallBack: return "not supported: fall back";
    case Failure::ProtocolError: return "protocol error";
    }
    // Reached only by a value outside the enumerators; without a default label, compilers can warn
    // about an unhandled kind.
    return "unknown failure";
}

} // namespace platform::smb2
