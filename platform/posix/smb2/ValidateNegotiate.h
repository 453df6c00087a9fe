#pragma once
// FSCTL_VALIDATE_NEGOTIATE_INFO: on a signed 3.0 or 3.0.2 session the client repeats what
// it offered and the server what it answered, both signed, so that a NEGOTIATE altered on
// the way (a dialect stripped, signing or capabilities turned off) is found out.
#include "platform/posix/smb2/ByteCodec.h"
#include "platform/posix/smb2/Smb2Client.h"
#include "platform/posix/smb2/Negotiate.h"

#include <cstdint>
#include <optional>

namespace platform::smb2 {

// The IOCTL's body: what our NEGOTIATE offered with `offer`'s GUID.
Bytes validateNegotiateRequest(const NegotiateOffer& offer);

// Whether the server's signed reply (`status`, `message` from its header on) confirms
// `negotiated`: nothing when it does, ProtocolError when the server disowns the
// negotiate or the reply is malformed. A server that does not know the request answers
// with an error status of its own; signed, that is its word and no downgrade.
std::optional<Failure> checkValidateNegotiateReply(std::uint32_t status, ByteView message,
                                                   const NegotiateReply& negotiated);

} // namespace platform::smb2
