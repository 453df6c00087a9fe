/*
 * Checks the reader of string tables on sound modules first and on damaged ones after. PeLayout
 * walks the headers of a sound module to find the file offsets of its parts, and the damage cases
 * use these offsets to break chosen fields in a copy. Two sweeps follow, over the shorter prefixes
 * of a module and over single changed bytes. The results to tell apart are nullopt for a refused
 * module and an empty table for a sound one without strings. The helpers that read and write
 * numbers go through at(), so a wrong offset throws instead of touching memory outside the vector.
 */
#include "platform/posix/lang/PeStringTable.h"

#include "tests/unit/posix/ByteFiles.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using platform::readPeStringTable;
using platform::StringTable;

namespace {

// Little-endian: the bytes 78 56 34 12 give 0x12345678. The last byte is widened to unsigned
// first, because 0x80 or more shifted by 24 would not fit a signed int.
std::uint32_t get32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b.at(at) | b.at(at + 1) << 8 | b.at(at + 2) << 16 | static_cast<std::uint32_t>(b.at(at + 3)) << 24;
}
std::uint16_t get16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b.at(at) | b.at(at + 1) << 8);
}
// The reverse of get32, lowest byte first: for 0x12345678, step 1 shifts by 8 and stores 0x56.
void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) b.at(at + i) = static_cast<std::uint8_t>(value >> (8 * i));
}
void put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t value) {
    b.at(at) = static_cast<std::uint8_t>(value);
    b.at(at + 1) = static_cast<std::uint8_t>(value >> 8);
}

// File offsets of the parts of a well-formed resource-only library as windres and ld
// lay it out (PE32, resources in a .rsrc section, one string block, one language),
// found by reading the headers step by step.
struct PeLayout {
    // Each offset is worked out from earlier ones, so the order of the statements matters. It
    // suits only sound modules of the layout described above, and at() throws if the bytes end too
    // early.
    explicit PeLayout(const std::vector<std::uint8_t>& b) {
        pe = get32(b, 0x3C);
        // The signature takes 4 bytes and the file header 20: with pe at 0x80, coff is 0x84 and
        // optional is 0x98.
        coff = pe + 4;
        optional = coff + 20;
        // The file header states the size of the optional header at offset 16, and the section
        // table follows directly behind it.
        sections = optional + get16(b, coff + 16);
        // In PE32 the data directories start at 96 and take 8 bytes each, so the third is at 96 +
        // 2 * 8 = 112.
        resourceDataDirectory = optional + 96 + 16; // the third data directory
        const std::uint32_t resourceRva = get32(b, resourceDataDirectory);
        sectionCount = get16(b, coff + 2);
        for (std::size_t i = 0; i < sectionCount; ++i) {
            const std::size_t header = sections + i * 40;
            if (std::string(reinterpret_cast<const char*>(&b.at(header))) != ".rsrc") continue;
            resourceSectionHeader = header;
            // Offset 12 holds the section's address in the loaded image, offset 20 its place in
            // the file. fileOffset needs both, so this loop must come before root is computed.
            rsrcVa = get32(b, header + 12);
            rsrcRaw = get32(b, header + 20);
        }
        root = fileOffset(resourceRva);
        // A resource directory has a 16-byte header with its entries behind it, so the first entry
        // is at 16 on each of the three levels.
        typeEntry = root + 16; // the only type: RT_STRING
        // The top bit of an entry's second word marks a subdirectory; the rest counts from the
        // root, not from the directory the entry is in. 0x80000018 leads to root + 0x18.
        blocks = root + (get32(b, typeEntry + 4) & 0x7FFFFFFF);
        blockEntry = blocks + 16;
        languages = root + (get32(b, blockEntry + 4) & 0x7FFFFFFF);
        languageEntry = languages + 16;
        // The language level is the last one: its entry leads to data, has the top bit clear and
        // needs no mask.
        dataEntry = root + get32(b, languageEntry + 4);
        // The data entry holds an address in the loaded image, unlike the offsets from the root
        // above, so it has to be converted.
        blockData = fileOffset(get32(b, dataEntry));
    }

    // Holds only for addresses inside .rsrc. With the section at 0x3000 in memory and 0x400 in the
    // file, 0x3010 becomes 0x400 + 0x10 = 0x410.
    std::size_t fileOffset(std::uint32_t rva) const { return rsrcRaw + (rva - rsrcVa); }

    std::size_t pe = 0, coff = 0, optional = 0, sections = 0, sectionCount = 0, resourceDataDirectory = 0;
    // resourceSectionHeader stays 0 if no section is named .rsrc; RefusesDamagedModules checks
    // that before it uses the offsets.
    std::size_t resourceSectionHeader = 0, rsrcVa = 0, rsrcRaw = 0;
    std::size_t root = 0, typeEntry = 0, blocks = 0, blockEntry = 0, languages = 0, languageEntry = 0;
    std::size_t dataEntry = 0, blockData = 0;
};

std::optional<StringTable> readModule(const std::filesystem::path& path) { return readPeStringTable(readBytes(path)); }

} // namespace

TEST(PeStringTable, TheBuiltLanguageModuleHoldsFourteenTexts) {
    const auto table = readModule(VARNOLET_QVXENG_DLL);
    ASSERT_TRUE(table.has_value());
    ASSERT_EQ(table->size(), 14u);
    for (unsigned id = 1; id <= 14; ++id) {
        ASSERT_TRUE(table->contains(id)) << id;
        // Within the limit of 40 that the loader's tests pass, so loading there does not shorten
        // these texts.
        EXPECT_LE(table->at(id).size(), 40u) << id;
    }
    EXPECT_NE(table->at(1), table->at(2));
}

TEST(PeStringTable, ReadsTheTextsOfAnotherLanguage) {
    const auto table = readModule(testModule("full.DLL"));
    ASSERT_TRUE(table.has_value());
    EXPECT_EQ(table->size(), 14u);
    EXPECT_EQ(table->at(1), u"Просканировать");
    EXPECT_EQ(table->at(12), u"Skarrow - Сканер ресурсов сети");
    EXPECT_EQ(table->at(14), u"Выход");
}

TEST(PeStringTable, AStringTheModuleLacksIsAbsent) {
    const auto table = readModule(testModule("without13.DLL"));
    ASSERT_TRUE(table.has_value());
    // The table has no entry at all for a missing string; turning that into an empty text is left
    // to the loader.
    EXPECT_FALSE(table->contains(13));
    EXPECT_EQ(table->at(12), u"Scanner");
    EXPECT_EQ(table->at(14), u"Exit");
}

TEST(PeStringTable, NumbersMapToBlocksOfSixteen) {
    const auto table = readModule(testModule("long.DLL"));
    ASSERT_TRUE(table.has_value());
    std::vector<unsigned> ids;
    for (const auto& [id, text] : *table) ids.push_back(id);
    // String id lies in block id / 16 + 1 at place id % 16. So 15 is the last of the first block,
    // 16 the first of the second, and 33 is at place 1 of the third.
    EXPECT_EQ(ids, (std::vector<unsigned>{1, 2, 3, 4, 15, 16, 33}));
    EXPECT_EQ(table->at(15), u"fifteen");
    EXPECT_EQ(table->at(16), u"sixteen");
    EXPECT_EQ(table->at(33), u"thirty-three");
    EXPECT_EQ(table->at(1).size(), 45u); // the reader keeps whole strings; cutting is the loader's
}

TEST(PeStringTable, ALibraryWithoutResourcesHasNoStrings) {
    auto bytes = readBytes(VARNOLET_QVXENG_DLL);
    const PeLayout layout(bytes);
    // Address and size both 0 mean that the library has no resources, which is a valid state and
    // not damage.
    put32(bytes, layout.resourceDataDirectory, 0);
    put32(bytes, layout.resourceDataDirectory + 4, 0);
    const auto table = readPeStringTable(bytes);
    ASSERT_TRUE(table.has_value());
    EXPECT_TRUE(table->empty());
}

TEST(PeStringTable, RefusesDamagedModules) {
    const auto original = readBytes(VARNOLET_QVXENG_DLL);
    // Taken once from the undamaged bytes; the cases edit copies, so these offsets hold for each
    // of them.
    const PeLayout at(original);
    ASSERT_NE(at.resourceSectionHeader, 0u);
    // If the sound module were refused too, the refusals below would prove nothing.
    ASSERT_TRUE(readPeStringTable(original).has_value());

    using Bytes = std::vector<std::uint8_t>;
    // Some values aim at particular mistakes. 0xFFFFFFF0 plus the 24 bytes of signature and file
    // header wraps to 8 in 32 bits and would look like a valid offset. An entry of 0x80000000 is a
    // subdirectory at offset 0, the root itself, so a reader that followed it without a bound on
    // depth would go round for ever.
    const std::vector<std::pair<const char*, std::function<void(Bytes&)>>> damages = {
        {"empty file", [](Bytes& b) { b.clear(); }},
        {"the DOS signature only", [](Bytes& b) { b.resize(2); }},
        {"not a PE file", [](Bytes& b) { b = Bytes{0x7F, 'E', 'L', 'F', 2, 1, 1, 0, 0, 0, 0, 0}; }},
        {"no PE signature", [&](Bytes& b) { b.at(at.pe) = 'X'; }},
        {"PE header offset past the end", [](Bytes& b) { put32(b, 0x3C, 0xFFFFFFF0); }},
        {"cut in the file header", [&](Bytes& b) { b.resize(at.coff + 10); }},
        {"cut in the optional header", [&](Bytes& b) { b.resize(at.optional + 50); }},
        {"cut in the section table", [&](Bytes& b) { b.resize(at.sections + 50); }},
        {"cut in the resource directory", [&](Bytes& b) { b.resize(at.root + 20); }},
        {"cut in the string block", [&](Bytes& b) { b.resize(at.blockData + 10); }},
        {"unknown optional header kind", [&](Bytes& b) { put16(b, at.optional, 0x0999); }},
        {"optional header larger than the file", [&](Bytes& b) { put16(b, at.coff + 16, 0xFFFF); }},
        {"huge section count", [&](Bytes& b) { put16(b, at.coff + 2, 0xFFFF); }},
        {"section data past the end", [&](Bytes& b) { put32(b, at.resourceSectionHeader + 20, 0x7FFFFFFF); }},
        {"section size past the end", [&](Bytes& b) { put32(b, at.resourceSectionHeader + 16, 0xFFFFFFFF); }},
        {"resources outside every section", [&](Bytes& b) { put32(b, at.resourceDataDirectory, 0x7FFFFFF0); }},
        {"huge entry count at the root", [&](Bytes& b) { put16(b, at.root + 14, 0xFFFF); }},
        {"huge named entry count for the blocks", [&](Bytes& b) { put16(b, at.blocks + 12, 0xFFFF); }},
        {"block directory past the end", [&](Bytes& b) { put32(b, at.typeEntry + 4, 0xFFFFFFFF); }},
        {"type entry loops back to the root", [&](Bytes& b) { put32(b, at.typeEntry + 4, 0x80000000); }},
        {"block entry loops to its own directory",
         [&](Bytes& b) { put32(b, at.blockEntry + 4, 0x80000000 | static_cast<std::uint32_t>(at.blocks - at.root)); }},
        {"language entry loops back to the root", [&](Bytes& b) { put32(b, at.languageEntry + 4, 0x80000000); }},
        {"block entry names data, not a directory", [&](Bytes& b) { put32(b, at.blockEntry + 4, get32(b, at.languageEntry + 4)); }},
        {"data entry past the end", [&](Bytes& b) { put32(b, at.languageEntry + 4, 0x7FFFFFF0); }},
        {"string data outside every section", [&](Bytes& b) { put32(b, at.dataEntry, 0xFFFFFF00); }},
        {"string data size past the end", [&](Bytes& b) { put32(b, at.dataEntry + 4, 0x7FFFFFFF); }},
        {"string length past the block", [&](Bytes& b) { put16(b, at.blockData, 0xFFFF); }},
    };
    for (const auto& [name, damage] : damages) {
        Bytes copy = original;
        damage(copy);
        // An exact-size heap copy, so that the sanitizers see any read past its end.
        const Bytes exact(copy.begin(), copy.end());
        EXPECT_FALSE(readPeStringTable(exact).has_value()) << name;
    }
}

TEST(PeStringTable, EveryShorterPrefixOfTheModuleIsRefused) {
    const auto original = readBytes(VARNOLET_QVXENG_DLL);
    // Stops one byte short of the whole module, so even the loss of the last byte must be noticed;
    // length 0 tries the empty file.
    for (std::size_t length = 0; length < original.size(); ++length) {
        // A vector of exactly this length, so a read past the cut leaves the buffer and does not
        // quietly find the original bytes.
        const std::vector<std::uint8_t> prefix(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(length));
        ASSERT_FALSE(readPeStringTable(prefix).has_value()) << length;
    }
}

// Any single damaged byte of the headers and resources: the reader may accept or
// refuse the module but must stay inside the bytes (the sanitizer builds check that)
// and keep every string within the file it came from.
TEST(PeStringTable, SurvivesEveryDamagedByte) {
    const auto original = readBytes(testModule("long.DLL"));
    const PeLayout at(original);
    std::vector<std::size_t> positions;
    // From the start of the file to the end of the last 40-byte section header.
    for (std::size_t i = 0; i < at.sections + at.sectionCount * 40; ++i) positions.push_back(i);
    // From the resource section to the end of the file; the contents of sections stored before it
    // are left out.
    for (std::size_t i = at.rsrcRaw; i < original.size(); ++i) positions.push_back(i);
    for (const std::size_t position : positions) {
        // These values push counts, sizes and offsets to their edges, and in the highest byte of a
        // directory entry 0x7F and 0x80 clear or set the subdirectory mark. Where the byte already
        // has the value, the copy is simply the sound module.
        for (const std::uint8_t value : {std::uint8_t{0x00}, std::uint8_t{0x7F}, std::uint8_t{0x80}, std::uint8_t{0xFF}}) {
            std::vector<std::uint8_t> copy = original;
            copy[position] = value;
            std::optional<StringTable> table;
            ASSERT_NO_THROW(table = readPeStringTable(copy)) << position;
            if (!table) continue;
            std::size_t units = 0;
            for (const auto& entry : *table) units += entry.second.size();
            // A UTF-16 unit takes two bytes, so a file of 1000 bytes has room for at most 500
            // units. More would mean text from outside the file or the same bytes taken
            // repeatedly.
            ASSERT_LE(units * 2, copy.size()) << position;
        }
    }
}
