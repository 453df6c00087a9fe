#pragma once
// QUERY_DIRECTORY: a request for the next entries of an open folder, its reply, and the
// FileIdBothDirectoryInformation records in the reply's buffer.
#include "platform/posix/smb2/ByteCodec.h"
#include "platform/posix/smb2/Handle.h"
#include "platform/posix/smb2/Smb2Client.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform::smb2 {

// The body of a request for up to `outputLength` bytes of entries matching "*".
Bytes queryDirectoryRequest(FileId handle, std::uint32_t outputLength);

// The entries buffer of a successful reply; nothing when it is malformed or longer than
// the `asked` bytes.
std::optional<ByteView> parseQueryDirectoryReply(ByteView message, std::uint32_t asked);

// Appends the records of `buffer` to `entries`; false when a record is malformed: a
// length or offset outside the buffer, misaligned, an odd or empty name, a name longer
// than kMaxNameUnits, or a name that holds a NUL, slash or backslash (no server names a
// file so). Names are converted from
// UTF-16LE; an unpaired surrogate becomes U+FFFD, so such a name shows but cannot be
// opened again by it.
bool parseDirectoryEntries(ByteView buffer, std::vector<DirectoryEntry>& entries);

} // namespace platform::smb2
