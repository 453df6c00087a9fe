// The file search: a folder's matches of the mask, then (with ChSub) its subfolders.
#include "app/TForm1.h"

#include <cstdint>
#include <memory>
#include <string>

namespace {

// The longest path a wildcard listing takes. It also bounds the descent, so a tree
// deeper than the stack could hold ends where its paths grow too long.
constexpr std::size_t kLongestPath = 32767;

std::unique_ptr<platform::FileListing> openListing(platform::WildcardListing& files, const std::string& pattern,
                                                   platform::FindData& first) {
    if (pattern.size() > kLongestPath) return nullptr;
    return files.findFirst(pattern, first);
}

void endWithBackslash(std::string& path) {
    if (!path.empty() && path.back() != '\\') path += '\\';
}

} // namespace

void TForm1::SearchTree(std::string path) {
    const std::uint64_t run = activeRun_;
    SearchDir(path);
    if (!ChSub.checked()) return;
    endWithBackslash(path);
    platform::FindData entry;
    std::unique_ptr<platform::FileListing> listing = openListing(*Services.files, path + "*.*", entry);
    if (!listing) return;
    do {
        if (entry.cFileName == "." || entry.cFileName == "..") continue;
        if (entry.dwFileAttributes & platform::FILE_ATTRIBUTE_DIRECTORY) SearchTree(path + entry.cFileName);
        Application.processMessages();
        // A stop (or a new run started) in the pump ends the walk here: nothing more
        // of this run reaches the list.
        if (!runGoesOn(run)) return;
    } while (listing->findNext(entry));
}

void TForm1::SearchDir(std::string path) {
    endWithBackslash(path);
    const std::string mask = Edit1.text();
    platform::FindData entry;
    std::unique_ptr<platform::FileListing> listing = openListing(*Services.files, path + mask, entry);
    if (!listing) return;
    do {
        if (!entry.cFileName.empty()) ResList.add(path + entry.cFileName);
    } while (listing->findNext(entry));
}
