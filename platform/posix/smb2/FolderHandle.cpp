#include "platform/posix/smb2/FolderHandle.h"

#include "platform/posix/smb2/Header.h"

namespace platform::smb2 {
namespace {

constexpr std::uint32_t kImpersonation = 2;
constexpr std::uint32_t kListDirectory = 0x00000001;
constexpr std::uint32_t kReadAttributes = 0x00000080;
constexpr std::uint32_t kSynchronize = 0x00100000;
constexpr std::uint32_t kShareAll = 0x1 | 0x2 | 0x4; // read, write, delete
constexpr std::uint32_t kOpenExisting = 1;
constexpr std::uint32_t kDirectoryFile = 0x1;
constexpr std::size_t kCreateFixedSize = 56;

} // namespace

Bytes openFolderRequest(ByteView path) {
    Bytes body;
    ByteWriter out(body);
    out.u16(57);
    out.u8(0); // security flags
    out.u8(0); // no oplock
    out.u32(kImpersonation);
    out.u64(0); // create flags
    out.u64(0); // reserved
    out.u32(kListDirectory | kReadAttributes | kSynchronize);
    out.u32(0); // file attributes
    out.u32(kShareAll);
    out.u32(kOpenExisting);
    out.u32(kDirectoryFile);
    out.u16(static_cast<std::uint16_t>(kHeaderSize + kCreateFixedSize));
    out.u16(static_cast<std::uint16_t>(path.size()));
    out.u32(0); // no create contexts
    out.u32(0);
    out.bytes(path);
    // The buffer is never empty, even for the top folder's empty name.
    if (path.empty()) out.u8(0);
    return body;
}

std::optional<FileId> parseCreateReply(ByteView message) {
    ByteReader in(message);
    constexpr std::size_t b = kHeaderSize;
    const std::uint16_t structureSize = in.u16(b);
    FileId id;
    id.persistent = in.u64(b + 64);
    id.volatileId = in.u64(b + 72);
    in.u32(b + 84); // create contexts length: the fixed part is all there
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
