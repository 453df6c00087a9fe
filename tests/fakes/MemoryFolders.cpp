/*
 * Serves wildcard listings from folders kept in a map by full path. findFirst splits the pattern
 * into folder and mask, collects the matching entries at once and hands the first back directly;
 * the Listing then delivers the rest. Entries added later therefore do not appear in a listing
 * already open. The listings count themselves in their owner, which must outlive them.
 */
#include "tests/fakes/MemoryFolders.h"

#include "platform/WildcardMatch.h"

#include <algorithm>

namespace fakes {
namespace {

class Listing : public platform::FileListing {
public:
    Listing(MemoryFolders& owner, std::vector<platform::FindData> entries)
        : owner_(owner), entries_(std::move(entries)) {
        // The peak is raised as the listing opens, so it shows how many were open together even
        // after all are closed.
        owner_.mostOpenListings = std::max(owner_.mostOpenListings, ++owner_.openListings);
    }
    ~Listing() override { --owner_.openListings; }

    bool findNext(platform::FindData& entry) override {
        if (next_ >= entries_.size()) return false;
        entry = entries_[next_++];
        return true;
    }

private:
    MemoryFolders& owner_;
    std::vector<platform::FindData> entries_;
    // Starts at 1 because findFirst has already delivered entry 0.
    std::size_t next_ = 1;
};

} // namespace

MemoryFolders::Folder& MemoryFolders::folder(const std::string& path) {
    // An existing folder is returned unchanged, so the dot entries are added once. References into
    // the map stay valid when other folders are added.
    auto [it, created] = folders_.try_emplace(path);
    if (created) {
        it->second.entries.push_back({".", platform::FILE_ATTRIBUTE_DIRECTORY});
        it->second.entries.push_back({"..", platform::FILE_ATTRIBUTE_DIRECTORY});
    }
    return it->second;
}

void MemoryFolders::addFile(const std::string& folderPath, const std::string& name, std::uint32_t attributes) {
    folder(folderPath).entries.push_back({name, attributes});
}

MemoryFolders::Folder& MemoryFolders::addFolder(const std::string& parentPath, const std::string& name) {
    // Nothing checks for duplicates: adding the same name twice lists it twice, though both
    // entries lead to one folder.
    folder(parentPath).entries.push_back({name, platform::FILE_ATTRIBUTE_DIRECTORY});
    return folder(parentPath + "\\" + name);
}

std::unique_ptr<platform::FileListing> MemoryFolders::findFirst(const std::string& pattern,
                                                                platform::FindData& first) {
    patterns.push_back(pattern);
    // The last backslash divides the pattern: \\PC1\DOCS\*.txt gives folder \\PC1\DOCS and mask
    // *.txt.
    const std::size_t slash = pattern.rfind('\\');
    if (slash == std::string::npos) return nullptr;
    const std::string mask = pattern.substr(slash + 1);
    const auto it = folders_.find(pattern.substr(0, slash));
    if (it == folders_.end()) return nullptr;
    const Folder& f = it->second;
    // The mask decides which failure applies, so a test can break the subfolder walk and the file
    // search of one folder separately.
    if (mask == "*.*" ? f.failWalk : f.failMask) return nullptr;

    std::vector<platform::FindData> matches;
    for (const platform::FindData& e : f.entries) {
        // The limit counts matches, not entries looked at. With 0 nothing is collected, and the
        // listing fails to open like one without matches.
        if (f.breakAfter >= 0 && matches.size() >= static_cast<std::size_t>(f.breakAfter)) break;
        if (platform::wildcardMatch(mask, e.cFileName)) matches.push_back(e);
    }
    if (matches.empty()) return nullptr;
    first = matches.front();
    return std::make_unique<Listing>(*this, std::move(matches));
}

} // namespace fakes
