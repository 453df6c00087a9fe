/*
 * Asks for a folder's next entries and turns the answer into DirectoryEntry records.
 * parseQueryDirectoryReply only finds and bounds the entries buffer within the message;
 * parseDirectoryEntries then walks the chain of records in it, each giving the distance to the
 * next. The position in the folder is kept by the server with the handle, so repeating the request
 * goes on from there.
 */
#include "platform/posix/smb2/QueryDirectory.h"

#include "platform/posix/smb2/Header.h"
#include "platform/posix/smb2/Utf16.h"

namespace platform::smb2 {
namespace {

constexpr std::uint8_t kFileIdBothDirectoryInformation = 0x25;
constexpr std::size_t kQueryFixedSize = 32;
constexpr std::size_t kEntryFixedSize = 104;
constexpr char16_t kPattern[] = u"*";

} // namespace

Bytes queryDirectoryRequest(FileId handle, std::uint32_t outputLength) {
    const Bytes pattern = utf16le(kPattern);
    Bytes body;
    ByteWriter out(body);
    out.u16(33);
    out.u8(kFileIdBothDirectoryInformation);
    out.u8(0); // flags: go on where the last query ended
    out.u32(0); // file index
    out.u64(handle.persistent);
    out.u64(handle.volatileId);
    out.u16(static_cast<std::uint16_t>(kHeaderSize + kQueryFixedSize));
    out.u16(static_cast<std::uint16_t>(pattern.size()));
    out.u32(outputLength);
    out.bytes(pattern);
    return body;
}

std::optional<ByteView> parseQueryDirectoryReply(ByteView message, std::uint32_t asked) {
    ByteReader in(message);
    constexpr std::size_t b = kHeaderSize;
    const std::uint16_t structureSize = in.u16(b);
    const std::uint16_t offset = in.u16(b + 2);
    const std::uint32_t length = in.u32(b + 4);
    const ByteView buffer = in.bytes(offset, length);
    // The offset is held to the area past the reply's fixed part only when there are bytes to
    // find.
    if (!in.ok() || structureSize != 9 || length > asked || (length != 0 && offset < b + 8)) return std::nullopt;
    return buffer;
}

bool parseDirectoryEntries(ByteView buffer, std::vector<DirectoryEntry>& entries) {
    std::size_t at = 0;
    for (;;) {
        ByteReader in(buffer);
        const std::uint32_t next = in.u32(at);
        DirectoryEntry entry;
        entry.lastWriteTime = in.u64(at + 24);
        entry.size = in.u64(at + 40);
        entry.attributes = in.u32(at + 56);
        const std::uint32_t nameLength = in.u32(at + 60);
        const ByteView name = in.bytes(at + kEntryFixedSize, nameLength);
        if (!in.ok() || nameLength == 0 || nameLength % 2 != 0 || nameLength > 2 * kMaxNameUnits) return false;
        const std::optional<std::string> text = utf8FromUtf16le(name);
        // The explicit length 3 keeps the NUL in the set; without it the view would end there and
        // be empty.
        if (!text || text->find_first_of(std::string_view("\0/\\", 3)) != std::string::npos) return false;
        entry.name = *text;
        entries.push_back(std::move(entry));
        if (next == 0) return true;
        // Records may not overlap: a 10-byte name needs 104 + 10 = 114 bytes, so with 8-byte
        // alignment the next record starts at 120 or later. Returning false here leaves the
        // records already appended in `entries`.
        if (next % 8 != 0 || next < kEntryFixedSize + nameLength || next >= buffer.size() - at) return false;
        at += next;
    }
}

} // namespace platform::smb2
