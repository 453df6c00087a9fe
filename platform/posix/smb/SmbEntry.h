#pragma once
// What libsmbclient reports of a directory, copied out of its buffers.
#include <cstdint>
#include <string>

namespace platform {

// An entry of the network browse list or of a server's share list.
struct SmbEntry {
    unsigned type = 0; // SMBC_WORKGROUP, SMBC_SERVER, SMBC_FILE_SHARE, ...
    std::string name;
    std::string comment;
};

// An entry of a folder on a share.
struct SmbFileEntry {
    std::string name;
    std::uint32_t attributes = 0; // FILE_ATTRIBUTE_* bits
    std::uint64_t size = 0;
    std::uint64_t lastWriteTime = 0; // FILETIME ticks; 0 when unknown
};

} // namespace platform
