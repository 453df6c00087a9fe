/*
 * Builds the bodies of SMB2 CREATE and CLOSE requests and reads the file id out of a CREATE reply.
 * Folder and pipe opens share one builder and differ in access, sharing and options; the id parsed
 * from the reply is what closeRequest() sends back. Bodies are built without the SMB2 header,
 * while parsing expects the message with it.
 */
#include "platform/posix/smb2/Handle.h"

#include "platform/posix/smb2/Header.h"

namespace platform::smb2 {
namespace {

constexpr std::uint32_t kImpersonation = 2;
constexpr std::uint32_t kListDirectory = 0x00000001;
// The same bit as kListDirectory: its meaning depends on whether a directory or a file or pipe is
// opened.
constexpr std::uint32_t kReadData = 0x00000001;
constexpr std::uint32_t kWriteData = 0x00000002;
constexpr std::uint32_t kReadAttributes = 0x00000080;
constexpr std::uint32_t kSynchronize = 0x00100000;
constexpr std::uint32_t kShareRead = 0x1;
constexpr std::uint32_t kShareWrite = 0x2;
constexpr std::uint32_t kShareDelete = 0x4;
constexpr std::uint32_t kOpenExisting = 1;
constexpr std::uint32_t kDirectoryFile = 0x1;
constexpr std::uint32_t kNonDirectoryFile = 0x40;
constexpr std::size_t kCreateFixedSize = 56;

// The name is copied as it stands, so it must already be in wire encoding; its length must fit 16
// bits.
Bytes createRequest(ByteView name, std::uint32_t access, std::uint32_t sharing, std::uint32_t options) {
    Bytes body;
    ByteWriter out(body);
    // The fixed 56 bytes plus one for the buffer, whatever the name's length.
    out.u16(57);
    out.u8(0); // security flags
    out.u8(0); // no oplock
    out.u32(kImpersonation);
    out.u64(0); // create flags
    out.u64(0); // reserved
    out.u32(access);
    out.u32(0); // file attributes
    out.u32(sharing);
    // Opens only what exists, so a missing name is never created.
    out.u32(kOpenExisting);
    out.u32(options);
    // Counted from the start of the header, not of this body: 64 + 56 = 120.
    out.u16(static_cast<std::uint16_t>(kHeaderSize + kCreateFixedSize));
    out.u16(static_cast<std::uint16_t>(name.size()));
    out.u32(0); // no create contexts
    out.u32(0);
    out.bytes(name);
    // The buffer is never empty, even for the top folder's empty name.
    if (name.empty()) out.u8(0);
    return body;
}

} // namespace

Bytes openFolderRequest(ByteView path) {
    // kDirectoryFile makes the server refuse a name that is a plain file.
    return createRequest(path, kListDirectory | kReadAttributes | kSynchronize, kShareRead | kShareWrite | kShareDelete,
                         kDirectoryFile);
}

Bytes openPipeRequest(ByteView name) {
    return createRequest(name, kReadData | kWriteData | kReadAttributes | kSynchronize, kShareRead | kShareWrite,
                         kNonDirectoryFile);
}

std::optional<FileId> parseCreateReply(ByteView message) {
    ByteReader in(message);
    constexpr std::size_t b = kHeaderSize;
    const std::uint16_t structureSize = in.u16(b);
    FileId id;
    id.persistent = in.u64(b + 64);
    id.volatileId = in.u64(b + 72);
    in.u32(b + 84); // create contexts length: the fixed part is all there
    // One check covers all the reads above, so a message cut short yields no id.
    if (!in.ok() || structureSize != 89) return std::nullopt;
    return id;
}

Bytes closeRequest(FileId handle) {
    Bytes body;
    ByteWriter out(body);
    out.u16(24);
    out.u16(0); // flags
    out.u32(0);
    out.u64(handle.persistent);
    out.u64(handle.volatileId);
    return body;
}

} // namespace platform::smb2
