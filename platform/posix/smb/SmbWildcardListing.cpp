#include "platform/posix/smb/SmbWildcardListing.h"

#include "platform/WildcardMatch.h"
#include "platform/posix/smb/UncPattern.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {
namespace {

// The mask listing and the *.* walk of a folder follow each other at once.
constexpr std::chrono::seconds kReuseWithin{5};

// The matching entries of one folder. A folder being read is matched as its entries
// come, so the first match is handed over before the rest of the folder is in; once the
// read is complete the folder is kept for the listing that follows.
class MatchListing final : public FileListing {
public:
    using Keep = std::function<void(std::shared_ptr<const FolderEntries>)>;

    MatchListing(std::string mask, std::shared_ptr<const FolderEntries> read)
        : mask_(std::move(mask)), entries_(std::move(read)) {}
    MatchListing(std::string mask, std::unique_ptr<FolderRead> reading, Keep keep)
        : mask_(std::move(mask)), growing_(std::make_shared<FolderEntries>()), entries_(growing_),
          reading_(std::move(reading)), keep_(std::move(keep)) {}

    bool findNext(FindData& entry) override {
        for (;;) {
            while (next_ < entries_->size()) {
                const FindData& candidate = (*entries_)[next_++];
                if (wildcardMatch(mask_, candidate.cFileName)) {
                    entry = candidate;
                    return true;
                }
            }
            if (!reading_) return false;
            const FolderRead::State state = reading_->next(*growing_);
            if (state == FolderRead::State::More) continue;
            reading_.reset();
            if (state == FolderRead::State::Complete) keep_(entries_);
        }
    }

private:
    std::string mask_;
    std::shared_ptr<FolderEntries> growing_;
    std::shared_ptr<const FolderEntries> entries_;
    std::unique_ptr<FolderRead> reading_;
    Keep keep_;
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
    : source_(std::move(source)), cache_(std::make_shared<FolderCache>(kReuseWithin)) {}

std::unique_ptr<FileListing> SmbWildcardListing::findFirst(const std::string& pattern, FindData& first) {
    const std::optional<UncPattern> parts = splitUncPattern(pattern);
    if (!parts || parts->mask.empty()) return nullptr;

    std::string key = "\\\\" + parts->host + "\\" + parts->folder;
    std::unique_ptr<MatchListing> listing;
    if (std::shared_ptr<const FolderEntries> entries = cache_->reuse(key, FolderCache::Clock::now())) {
        // A folder listed again at once is being walked: its subfolders come next.
        source_->expect(parts->host, subfolders(parts->folder, *entries));
        listing = std::make_unique<MatchListing>(parts->mask, std::move(entries));
    } else {
        ++folderReads_;
        std::unique_ptr<FolderRead> reading = source_->read(parts->host, parts->folder);
        if (!reading) return nullptr;
        listing = std::make_unique<MatchListing>(
            parts->mask, std::move(reading),
            [cache = cache_, key = std::move(key)](std::shared_ptr<const FolderEntries> entries) {
                cache->keep(key, std::move(entries), FolderCache::Clock::now());
            });
    }
    if (!listing->findNext(first)) return nullptr;
    return listing;
}

} // namespace platform
