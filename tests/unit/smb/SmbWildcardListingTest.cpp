#include "platform/posix/smb/SmbWildcardListing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

using platform::FindData;
using platform::FolderEntries;

namespace {

constexpr std::uint32_t kDir = platform::FILE_ATTRIBUTE_DIRECTORY;
constexpr std::uint32_t kFile = platform::FILE_ATTRIBUTE_NORMAL;

// Folders in memory, keyed "HOST|SHARE\dir\"; a read hands them over two entries at a
// time, as a server's replies would. Counts the reads made of each folder and the parts
// handed over. A folder not there breaks off at once; one listed in `breakAfter` breaks
// off after that many entries.
class MemoryFolders final : public platform::FolderSource {
public:
    explicit MemoryFolders(std::map<std::string, FolderEntries> folders) : folders_(std::move(folders)) {}

    class Read final : public platform::FolderRead {
    public:
        Read(FolderEntries entries, std::size_t end, bool complete, int& parts)
            : entries_(std::move(entries)), end_(end), complete_(complete), parts_(parts) {}
        State next(FolderEntries& entries) override {
            ++parts_;
            const std::size_t until = std::min(end_, next_ + 2);
            entries.insert(entries.end(), entries_.begin() + static_cast<std::ptrdiff_t>(next_),
                           entries_.begin() + static_cast<std::ptrdiff_t>(until));
            next_ = until;
            if (next_ < end_) return State::More;
            return complete_ ? State::Complete : State::BrokeOff;
        }

    private:
        FolderEntries entries_;
        std::size_t end_;
        bool complete_;
        int& parts_;
        std::size_t next_ = 0;
    };

    std::unique_ptr<platform::FolderRead> read(const std::string& host, const std::string& folder) override {
        const std::string key = host + "|" + folder;
        ++reads[key];
        const auto found = folders_.find(key);
        if (found == folders_.end()) return std::make_unique<Read>(FolderEntries{}, 0, false, parts);
        const auto broken = breakAfter.find(key);
        const bool complete = broken == breakAfter.end();
        return std::make_unique<Read>(found->second, complete ? found->second.size() : broken->second, complete,
                                      parts);
    }
    void expect(const std::string& host, const std::vector<std::string>& folders) override {
        for (const std::string& folder : folders) expected.push_back(std::string(host).append("|").append(folder));
    }
    std::map<std::string, int> reads;
    std::map<std::string, std::size_t> breakAfter;
    std::vector<std::string> expected;
    int parts = 0;

private:
    std::map<std::string, FolderEntries> folders_;
};

struct Fixture : testing::Test {
    Fixture() {
        auto source = std::make_unique<MemoryFolders>(std::map<std::string, FolderEntries>{
            {"PC1|DOCS\\",
             {{".", kDir}, {"..", kDir}, {"report.txt", kFile}, {"2004", kDir}, {"Notes.TXT", kFile | 0x02},
              {"image.png", kFile}, {"2005", kDir | 0x02}}},
            {"PC1|DOCS\\2004\\", {{".", kDir}, {"..", kDir}, {"report.txt", kFile}}},
            {"PC1|DOCS\\2005\\", {{".", kDir}, {"..", kDir}}},
            {"PC1|EMPTY\\", {}},
        });
        folders = source.get();
        listing = std::make_unique<platform::SmbWildcardListing>(std::move(source));
    }

    // Every entry that a listing of `pattern` yields, "name/attributes".
    std::vector<std::string> list(const std::string& pattern) {
        FindData entry;
        std::unique_ptr<platform::FileListing> open = listing->findFirst(pattern, entry);
        std::vector<std::string> names;
        if (!open) return names;
        do names.push_back(entry.cFileName + "/" + std::to_string(entry.dwFileAttributes));
        while (open->findNext(entry));
        return names;
    }

    MemoryFolders* folders = nullptr;
    std::unique_ptr<platform::SmbWildcardListing> listing;
};

using SmbWildcardListing = Fixture;
using Names = std::vector<std::string>;

TEST_F(SmbWildcardListing, ListsTheMatchesInTheServersOrderWithTheirAttributes) {
    EXPECT_EQ(list(R"(\\PC1\DOCS\*.txt)"), (Names{"report.txt/128", "Notes.TXT/130"}));
    EXPECT_EQ(list(R"(\\PC1\DOCS\*.*)"), (Names{"./16", "../16", "report.txt/128", "2004/16", "Notes.TXT/130",
                                                "image.png/128", "2005/18"}));
    EXPECT_EQ(list(R"(\\PC1\DOCS\2004\report.txt)"), (Names{"report.txt/128"}));
}

TEST_F(SmbWildcardListing, FindsNothingForNoMatchAnEmptyMaskOrAFolderItCannotRead) {
    EXPECT_TRUE(list(R"(\\PC1\DOCS\*.doc)").empty());
    EXPECT_TRUE(list(R"(\\PC1\EMPTY\*.*)").empty());
    EXPECT_TRUE(list(R"(\\PC1\DOCS\)").empty());
    EXPECT_TRUE(list(R"(\\PC1\GONE\*.*)").empty());
    EXPECT_TRUE(list(R"(\\PC1\*.*)").empty());
    EXPECT_EQ(folders->reads.count("PC1|DOCS\\"), 1u) << "the empty mask needs no read";
}

TEST_F(SmbWildcardListing, ReadsAFolderOnceForItsMaskListingAndItsWalk) {
    // A search with subfolders: mask, walk, then the same for the subfolder.
    EXPECT_EQ(list(R"(\\PC1\DOCS\*.txt)").size(), 2u);
    FindData entry;
    std::unique_ptr<platform::FileListing> walk = listing->findFirst(R"(\\PC1\DOCS\*.*)", entry);
    ASSERT_TRUE(walk);
    EXPECT_EQ(list(R"(\\PC1\DOCS\2004\*.txt)").size(), 1u);
    EXPECT_EQ(list(R"(\\PC1\DOCS\2004\*.*)").size(), 3u);
    // The walk of the top folder goes on from its own copy of the entries.
    std::vector<std::string> rest;
    while (walk->findNext(entry)) rest.push_back(entry.cFileName);
    EXPECT_EQ(rest, (std::vector<std::string>{"..", "report.txt", "2004", "Notes.TXT", "image.png", "2005"}));
    // The walks announced the subfolders that come next, in the walk's order; a mask
    // listing alone announces nothing.
    EXPECT_EQ(folders->expected, (std::vector<std::string>{"PC1|DOCS\\2004\\", "PC1|DOCS\\2005\\"}));

    EXPECT_EQ(folders->reads["PC1|DOCS\\"], 1);
    EXPECT_EQ(folders->reads["PC1|DOCS\\2004\\"], 1);
    EXPECT_EQ(listing->folderReads(), 2u);

    // A later search reads the folder afresh.
    EXPECT_EQ(list(R"(\\PC1\DOCS\*.txt)").size(), 2u);
    EXPECT_EQ(folders->reads["PC1|DOCS\\"], 2);
    EXPECT_EQ(listing->folderReads(), 3u);
}

TEST_F(SmbWildcardListing, AFailedReadIsNotKept) {
    EXPECT_TRUE(list(R"(\\PC1\GONE\*.txt)").empty());
    EXPECT_TRUE(list(R"(\\PC1\GONE\*.*)").empty());
    EXPECT_EQ(folders->reads["PC1|GONE\\"], 2);
    // A read that broke off keeps what came before, but is read afresh for the walk.
    folders->breakAfter["PC1|DOCS\\"] = 3;
    EXPECT_EQ(list(R"(\\PC1\DOCS\*.*)"), (Names{"./16", "../16", "report.txt/128"}));
    EXPECT_EQ(list(R"(\\PC1\DOCS\*.*)").size(), 3u);
    EXPECT_EQ(folders->reads["PC1|DOCS\\"], 2);
}

TEST_F(SmbWildcardListing, HandsOverTheFirstMatchBeforeTheFolderIsIn) {
    FindData entry;
    std::unique_ptr<platform::FileListing> open = listing->findFirst(R"(\\PC1\DOCS\*.txt)", entry);
    ASSERT_TRUE(open);
    EXPECT_EQ(entry.cFileName, "report.txt");
    EXPECT_EQ(folders->parts, 2) << "the part with the first match, not the whole folder";
    ASSERT_TRUE(open->findNext(entry));
    EXPECT_EQ(entry.cFileName, "Notes.TXT");
    EXPECT_EQ(folders->parts, 3);
    EXPECT_FALSE(open->findNext(entry));
    EXPECT_EQ(folders->parts, 4);
    // Read to its end, the folder serves the walk that follows.
    EXPECT_EQ(list(R"(\\PC1\DOCS\*.*)").size(), 7u);
    EXPECT_EQ(folders->reads["PC1|DOCS\\"], 1);
}

} // namespace
