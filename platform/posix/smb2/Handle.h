#pragma once
// CREATE of a folder for listing (read-only access) or of a named pipe to talk through,
// and CLOSE of the handle.
#include "platform/posix/smb2/ByteCodec.h"

#include <cstdint>
#include <optional>

namespace platform::smb2 {

struct FileId {
    std::uint64_t persistent = 0;
    std::uint64_t volatileId = 0;
    bool operator==(const FileId&) const = default;
};

// The id that a related request of a compound uses for the handle the CREATE before it opens.
inline constexpr FileId kRelatedFileId{~std::uint64_t{0}, ~std::uint64_t{0}};

// The body of a request that opens the folder `path` (UTF-16LE, backslashes, no leading
// one; empty for the share's top folder) to list it.
Bytes openFolderRequest(ByteView path);
// The body of a request that opens the named pipe `name` (UTF-16LE, e.g. "srvsvc") of
// the IPC$ share to read and write it.
Bytes openPipeRequest(ByteView name);

// The handle that a successful CREATE reply gives.
std::optional<FileId> parseCreateReply(ByteView message);

Bytes closeRequest(FileId handle);

} // namespace platform::smb2
