#include "platform/posix/smb/SmbWildcardListing.h"

#include "platform/WildcardMatch.h"
#include "platform/posix/smb/UncPattern.h"

#include <chrono>
#include <optional>
#include <utility>
#include <vector>

namespace platform {
namespace {

// The mask listing and the *.* walk of a folder follow each other at once.
constexpr std::chrono::seconds kReuseWithin{5};

// The matching entries of one folder; it holds the folder's entries while it is open.
class MatchListing final : public FileListing {
public:
    MatchListing(std::shared_ptr<const FolderEntries> entries, std::vector<std::size_t> matches)
        : entries_(std::move(entries)), matches_(std::move(matches)) {}

    bool findNext(FindData& entry) override {
        if (next_ >= matches_.size()) return false;
        entry = (*entries_)[matches_[next_++]];
        return true;
    }

private:
    std::shared_ptr<const FolderEntries> entries_;
    std::vector<std::size_t> matches_;
    std::size_t next_ = 0;
};

std::vector<std::string> subfolders(const std::string& folder, const FolderEntries& entries) {
    std::string prefix = folder;
    if (!prefix.empty() && prefix.back() != '\\' && prefix.back() != '/') prefix += '\\';
    std::vector<std::string> folders;
    for (const FindData& entry : entries)
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && entry.cFileName != "." && entry.cFileName != "..")
            folders.push_back(prefix + entry.cFileName + "\\");
    return folders;
}

} // namespace

SmbWildcardListing::SmbWildcardListing(std::unique_ptr<FolderSource> source)
    : source_(std::move(source)), cache_(kReuseWithin) {}

std::unique_ptr<FileListing> SmbWildcardListing::findFirst(const std::string& pattern, FindData& first) {
    const std::optional<UncPattern> parts = splitUncPattern(pattern);
    if (!parts || parts->mask.empty()) return nullptr;

    const std::string key = "\\\\" + parts->host + "\\" + parts->folder;
    std::shared_ptr<const FolderEntries> entries = cache_.reuse(key, FolderCache::Clock::now());
    // A folder listed again at once is being walked: its subfolders come next.
    if (entries) source_->expect(parts->host, subfolders(parts->folder, *entries));
    if (!entries) {
        ++folderReads_;
        entries = source_->read(parts->host, parts->folder);
        if (!entries) return nullptr;
        cache_.keep(key, entries, FolderCache::Clock::now());
    }

    std::vector<std::size_t> matches;
    for (std::size_t i = 0; i < entries->size(); ++i)
        if (wildcardMatch(parts->mask, (*entries)[i].cFileName)) matches.push_back(i);
    if (matches.empty()) return nullptr;

    auto listing = std::make_unique<MatchListing>(std::move(entries), std::move(matches));
    listing->findNext(first);
    return listing;
}

} // namespace platform
