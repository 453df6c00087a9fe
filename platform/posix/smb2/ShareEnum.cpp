#include "platform/posix/smb2/ShareEnum.h"

#include "platform/posix/smb2/Utf16.h"

#include <limits>
#include <stdexcept>

namespace platform::smb2 {
namespace {

constexpr std::uint32_t kInfoLevel = 1;
constexpr std::uint32_t kFirstReferent = 0x00020000; // what Windows and Samba number pointers from
constexpr std::size_t kEntryFixedSize = 12;          // netname pointer, type, remark pointer

// NDR fields one after the other from the start of a stub, 4-byte aligned throughout.
class NdrReader {
public:
    explicit NdrReader(ByteView stub) : in_(stub) {}

    std::uint32_t u32() {
        const std::uint32_t value = in_.u32(at_);
        at_ += 4;
        return value;
    }

    // A conformant varying UTF-16 string without its terminating NUL; nothing when it is
    // inconsistent, runs past the end or holds more than `maxUnits` units.
    std::optional<std::string> string(std::size_t maxUnits) {
        const std::uint32_t maxCount = u32();
        const std::uint32_t offset = u32();
        const std::uint32_t actualCount = u32();
        if (!in_.ok() || offset != 0 || actualCount > maxCount || actualCount > left() / 2) return std::nullopt;
        ByteView units = in_.bytes(at_, std::size_t{actualCount} * 2);
        at_ += (units.size() + 3) / 4 * 4;
        if (units.size() >= 2 && units[units.size() - 2] == 0 && units.back() == 0)
            units = units.first(units.size() - 2);
        if (units.size() / 2 > maxUnits) return std::nullopt;
        return utf8FromUtf16le(units);
    }

    std::size_t left() const { return at_ < in_.size() ? in_.size() - at_ : 0; }
    bool ok() const { return in_.ok(); }

private:
    ByteReader in_;
    std::size_t at_ = 0;
};

struct FixedEntry {
    bool hasName = false;
    std::uint32_t type = 0;
    bool hasRemark = false;
};

// The entries array that the container's buffer points to; false when it is malformed.
bool readEntries(NdrReader& in, std::uint32_t entriesRead, std::vector<ShareEntry>& shares) {
    const std::uint32_t maxCount = in.u32();
    if (!in.ok() || maxCount != entriesRead || entriesRead > kMaxShareEntries ||
        entriesRead > in.left() / kEntryFixedSize)
        return false;
    std::vector<FixedEntry> fixed(entriesRead);
    for (FixedEntry& entry : fixed) {
        entry.hasName = in.u32() != 0;
        entry.type = in.u32();
        entry.hasRemark = in.u32() != 0;
        if (!entry.hasName) return false;
    }
    shares.reserve(entriesRead);
    for (const FixedEntry& entry : fixed) {
        std::optional<std::string> name = in.string(kMaxNameUnits);
        // A remark has no bound of its own; the share list's byte cap holds it.
        std::optional<std::string> remark = entry.hasRemark ? in.string(std::numeric_limits<std::size_t>::max()) : std::string();
        if (!name || !remark) return false;
        shares.push_back({std::move(*name), entry.type, std::move(*remark)});
    }
    return true;
}

} // namespace

Bytes netShareEnumRequest(std::string_view serverName, std::optional<std::uint32_t> resumeHandle) {
    std::optional<Bytes> name = utf16leFromUtf8(serverName);
    if (!name) throw std::invalid_argument("server name is not UTF-8");
    name->insert(name->end(), {0, 0});
    const auto units = static_cast<std::uint32_t>(name->size() / 2);
    std::uint32_t referent = kFirstReferent;
    const auto pointer = [&referent] {
        const std::uint32_t id = referent;
        referent += 4;
        return id;
    };
    Bytes stub;
    ByteWriter out(stub);
    out.u32(pointer()); // ServerName
    out.u32(units);
    out.u32(0);
    out.u32(units);
    out.bytes(*name);
    out.align(4);
    out.u32(kInfoLevel); // InfoStruct: Level
    out.u32(kInfoLevel); // the union's arm
    out.u32(pointer());  // the container
    out.u32(0);          // no entries read yet
    out.u32(0);          // and no buffer
    out.u32(0xFFFFFFFF); // PreferedMaximumLength: as much as the server will
    if (resumeHandle) {
        out.u32(pointer());
        out.u32(*resumeHandle);
    } else {
        out.u32(0);
    }
    return stub;
}

std::optional<ShareEnumReply> parseNetShareEnumReply(ByteView stub) {
    NdrReader in(stub);
    ShareEnumReply reply;
    const std::uint32_t level = in.u32();
    const std::uint32_t arm = in.u32();
    if (!in.ok() || level != kInfoLevel || arm != kInfoLevel) return std::nullopt;
    if (in.u32() != 0) { // the container
        const std::uint32_t entriesRead = in.u32();
        const bool hasBuffer = in.u32() != 0;
        if (hasBuffer ? !readEntries(in, entriesRead, reply.shares) : entriesRead != 0) return std::nullopt;
    }
    reply.totalEntries = in.u32();
    if (in.u32() != 0) reply.resumeHandle = in.u32();
    reply.status = in.u32();
    if (!in.ok()) return std::nullopt;
    return reply;
}

} // namespace platform::smb2
