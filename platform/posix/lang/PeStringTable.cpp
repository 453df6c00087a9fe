/*
 * Decodes the string table of a PE file in two stages. The first checks the headers and records
 * where each section's bytes lie. The second walks the resource tree from type to block to
 * language and unpacks each block into the table. A malformed structure gives nothing at all,
 * while a well-formed file without strings gives an empty table, and callers can tell the two
 * apart.
 */
#include "platform/posix/lang/PeStringTable.h"

#include "platform/posix/lang/LittleEndian.h"

#include <algorithm>
#include <set>
#include <vector>

namespace platform {
namespace {

constexpr std::uint32_t kPeSignature = 0x00004550; // "PE\0\0"
constexpr std::uint16_t kPe32Magic = 0x10B;
constexpr std::uint16_t kPe32PlusMagic = 0x20B;
constexpr std::size_t kResourceDirectoryIndex = 2;
constexpr std::size_t kSectionHeaderSize = 40;
constexpr std::uint32_t kStringType = 6;
constexpr std::uint32_t kHighBit = 0x80000000;
constexpr unsigned kStringsPerBlock = 16;
// Block ids start at 1, so block 4096 is the last one and holds strings 65520 to 65535.
constexpr std::uint32_t kLastBlock = 0x10000 / kStringsPerBlock;

struct Section {
    std::uint32_t virtualAddress = 0;
    std::uint32_t extent = 0; // bytes of the section that come from the file
    // A view into the caller's file bytes, which must outlive it.
    std::span<const std::uint8_t> raw;
};

struct Image {
    std::vector<Section> sections;
    std::uint32_t resourceRva = 0;

    // The `size` bytes that the image holds at `rva`, when one section has them all.
    std::optional<std::span<const std::uint8_t>> at(std::uint64_t rva, std::uint32_t size) const {
        for (const Section& section : sections) {
            if (rva < section.virtualAddress) continue;
            const std::uint64_t offset = rva - section.virtualAddress;
            // The sum is taken in 64 bits, so a large offset plus a large size cannot wrap round
            // and pass the check.
            if (offset + size <= section.extent) return section.raw.subspan(static_cast<std::size_t>(offset), size);
        }
        return std::nullopt;
    }
};

std::optional<Image> readImage(std::span<const std::uint8_t> file) {
    if (file.size() < 2 || file[0] != 'M' || file[1] != 'Z') return std::nullopt;
    // The DOS header keeps the offset of the PE signature at 0x3C.
    const auto peOffset = readU32(file, 0x3C);
    if (!peOffset || readU32(file, *peOffset) != kPeSignature) return std::nullopt;
    // The 20-byte COFF header follows the four signature bytes; the optional header follows it,
    // and then the section table.
    const std::size_t coff = std::size_t{*peOffset} + 4;
    const auto sectionCount = readU16(file, coff + 2);
    const auto optionalSize = readU16(file, coff + 16);
    if (!sectionCount || !optionalSize) return std::nullopt;
    const auto optional = subspan(file, coff + 20, *optionalSize);
    if (!optional) return std::nullopt;
    const auto magic = readU16(*optional, 0);
    if (magic != kPe32Magic && magic != kPe32PlusMagic) return std::nullopt;
    // PE32+ has wider address and size fields, which moves the directory count 16 bytes further
    // on.
    const std::size_t directoryCountAt = magic == kPe32Magic ? 92 : 108;
    const auto directoryCount = readU32(*optional, directoryCountAt);
    if (!directoryCount) return std::nullopt;

    Image image;
    if (*directoryCount > kResourceDirectoryIndex) {
        // Each directory entry takes 8 bytes and the first follows the count, so the resource
        // entry is at 92 + 4 + 16 = 112 in PE32 and at 128 in PE32+.
        const std::size_t entry = directoryCountAt + 4 + 8 * kResourceDirectoryIndex;
        const auto rva = readU32(*optional, entry);
        const auto size = readU32(*optional, entry + 4);
        if (!rva || !size) return std::nullopt;
        // A zero size leaves resourceRva at 0, which readPeStringTable takes to mean no resources.
        if (*size != 0) image.resourceRva = *rva;
    }

    const auto table = subspan(file, coff + 20 + *optionalSize, std::size_t{*sectionCount} * kSectionHeaderSize);
    if (!table) return std::nullopt;
    for (std::size_t i = 0; i < *sectionCount; ++i) {
        // The whole table was checked above, so the fixed offsets below lie inside the header and
        // their reads can be dereferenced without a test.
        const auto header = table->subspan(i * kSectionHeaderSize, kSectionHeaderSize);
        const std::uint32_t virtualSize = *readU32(header, 8);
        const std::uint32_t rawSize = *readU32(header, 16);
        const auto raw = subspan(file, *readU32(header, 20), rawSize);
        // One section reaching past the end of the file rejects the whole image, even if it holds
        // no resources.
        if (!raw) return std::nullopt;
        // The loader zero-fills past the raw data; nothing we read lives there.
        const std::uint32_t extent = virtualSize == 0 ? rawSize : std::min(virtualSize, rawSize);
        image.sections.push_back(Section{*readU32(header, 12), extent, *raw});
    }
    return image;
}

struct DirectoryEntry {
    std::uint32_t name = 0;   // an id, or a name's offset with the high bit set
    std::uint32_t target = 0; // a subdirectory's offset with the high bit set, or a data entry's
};

// Follows offsets within the resource tree and remembers the directories already opened. It keeps
// a reference to the image, which must outlive it.
class ResourceWalk {
public:
    explicit ResourceWalk(const Image& image) : image_(image) {}

    // The entries of the directory at `target`, which must be marked as a directory
    // and not seen before on this walk.
    std::optional<std::vector<DirectoryEntry>> directory(std::uint32_t target) {
        if ((target & kHighBit) == 0) return std::nullopt;
        const std::uint32_t offset = target & ~kHighBit;
        // Each directory can be opened once per walk, so a tree whose entries point back to an
        // earlier directory fails instead of looping or repeating work.
        if (!visited_.insert(offset).second) return std::nullopt;
        const auto header = resource(offset, 16);
        if (!header) return std::nullopt;
        // Named entries and id entries are counted separately but stored in one run. Two 16-bit
        // counts add up to at most 131070, so count * 8 fits in 32 bits.
        const std::uint32_t count = std::uint32_t{*readU16(*header, 12)} + *readU16(*header, 14);
        const auto entries = resource(std::uint64_t{offset} + 16, count * 8);
        if (!entries) return std::nullopt;
        std::vector<DirectoryEntry> out;
        out.reserve(count);
        for (std::size_t i = 0; i < count; ++i)
            out.push_back(DirectoryEntry{*readU32(*entries, i * 8), *readU32(*entries, i * 8 + 4)});
        return out;
    }

    // The bytes that the data entry at `target` describes.
    std::optional<std::span<const std::uint8_t>> data(std::uint32_t target) const {
        if ((target & kHighBit) != 0) return std::nullopt;
        const auto entry = resource(target, 16);
        if (!entry) return std::nullopt;
        // Unlike the offsets in directories, the address in a data entry is relative to the image,
        // not to the resource root.
        return image_.at(*readU32(*entry, 0), *readU32(*entry, 4));
    }

private:
    std::optional<std::span<const std::uint8_t>> resource(std::uint64_t offset, std::uint32_t size) const {
        // Widened before adding, so that a large offset cannot wrap to a low address.
        return image_.at(std::uint64_t{image_.resourceRva} + offset, size);
    }

    const Image& image_;
    std::set<std::uint32_t> visited_;
};

// One block: sixteen strings, each a 16-bit length and that many UTF-16 units.
bool readBlock(std::span<const std::uint8_t> block, std::uint32_t blockId, StringTable& table) {
    std::size_t at = 0;
    for (unsigned index = 0; index < kStringsPerBlock; ++index) {
        // Strings have no index of their own: each is found only by stepping over those before it,
        // so one that does not fit ends the reading of the block.
        const auto length = readU16(block, at);
        if (!length) return false;
        const auto units = subspan(block, at + 2, std::size_t{*length} * 2);
        if (!units) return false;
        at += 2 + units->size();
        // A zero length marks an unused slot, which still takes up its index but gets no table
        // entry.
        if (*length == 0) continue;
        std::u16string text(*length, u'\0');
        for (std::size_t k = 0; k < text.size(); ++k) text[k] = static_cast<char16_t>(*readU16(*units, k * 2));
        // Index 3 in block 7 is string (7 - 1) * 16 + 3 = 99.
        table[(blockId - 1) * kStringsPerBlock + index] = std::move(text);
    }
    return true;
}

} // namespace

std::optional<StringTable> readPeStringTable(std::span<const std::uint8_t> file) {
    const auto image = readImage(file);
    if (!image) return std::nullopt;
    StringTable table;
    if (image->resourceRva == 0) return table;

    ResourceWalk walk(*image);
    // The root directory is at offset 0, so its target is the directory mark alone.
    const auto types = walk.directory(kHighBit);
    if (!types) return std::nullopt;
    const auto strings = std::find_if(types->begin(), types->end(), [](const DirectoryEntry& e) { return e.name == kStringType; });
    // A library with resources but no strings is valid and gives an empty table.
    if (strings == types->end()) return table;
    const auto blocks = walk.directory(strings->target);
    if (!blocks) return std::nullopt;
    for (const DirectoryEntry& block : *blocks) {
        // Opened before the block's name is looked at, so a broken directory fails the load even
        // under a block that would be skipped.
        const auto languages = walk.directory(block.target);
        if (!languages) return std::nullopt;
        // Named blocks and ids past the last string number hold no string numbers.
        if ((block.name & kHighBit) != 0 || block.name == 0 || block.name > kLastBlock || languages->empty()) continue;
        // Just the first language listed is read; other translations of the same block are
        // ignored.
        const auto bytes = walk.data(languages->front().target);
        // Strings already put in the table are discarded along with it when a later block is
        // broken.
        if (!bytes || !readBlock(*bytes, block.name, table)) return std::nullopt;
    }
    return table;
}

} // namespace platform
