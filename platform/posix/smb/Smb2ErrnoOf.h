#pragma once
// Where our SMB2 client's failures become the errno values the rest of the SMB adapter
// speaks, as libsmbclient's do: the one place the two vocabularies meet.
#include "platform/posix/smb2/Smb2Client.h"

namespace platform {

// NoAnswer: ETIMEDOUT (the host went silent); Refused: ECONNRESET; AccessDenied and
// LogonFailure: EACCES; BadShareName and NotFound: ENOENT; ProtocolError: EPROTO, as a
// host whose answers are not trusted is reported; FallBack: EIO, for a caller that has
// not handed the work to libsmbclient instead.
int errnoOf(smb2::Failure failure);

} // namespace platform
