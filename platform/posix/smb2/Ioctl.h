#pragma once
// IOCTL, the request that carries an FSCTL: a named pipe's transceive, the validation of
// a negotiate.
#include "platform/posix/smb2/ByteCodec.h"
#include "platform/posix/smb2/Handle.h"

#include <cstdint>
#include <optional>

namespace platform::smb2 {

// The body of an FSCTL `control` on `file` that sends `input` and takes at most
// `answerAtMost` bytes back.
Bytes fsctlRequest(std::uint32_t control, FileId file, ByteView input, std::uint32_t answerAtMost);

struct IoctlReply {
    std::uint32_t control = 0;
    ByteView output; // inside the message
};

// Nothing when the reply is malformed or hands back more than `answerAtMost` bytes.
std::optional<IoctlReply> parseIoctlReply(ByteView message, std::uint32_t answerAtMost);

} // namespace platform::smb2
