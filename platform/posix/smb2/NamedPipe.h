#pragma once
// What goes through an open named pipe: a transceive (FSCTL_PIPE_TRANSCEIVE, an IOCTL
// that writes one message and reads the answer) and a READ of the rest of an answer.
#include "platform/posix/smb2/ByteCodec.h"
#include "platform/posix/smb2/Handle.h"

#include <cstdint>
#include <optional>

namespace platform::smb2 {

// The body of a request that writes `message` to the pipe and reads at most `answerAtMost`
// bytes of what it answers.
Bytes transceiveRequest(FileId pipe, ByteView message, std::uint32_t answerAtMost);
// The bytes a transceive reply carries; nothing when malformed or longer than asked.
std::optional<ByteView> parseTransceiveReply(ByteView message, std::uint32_t answerAtMost);

// The body of a request that reads at most `length` bytes from the pipe.
Bytes readRequest(FileId pipe, std::uint32_t length);
// The bytes a READ reply carries; nothing when malformed or longer than asked.
std::optional<ByteView> parseReadReply(ByteView message, std::uint32_t length);

} // namespace platform::smb2
