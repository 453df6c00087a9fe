// The file search: a folder's matches of the mask, then (with ChSub) its subfolders.
#include "app/TForm1.h"

#include <memory>
#include <string>

namespace {

void endWithBackslash(std::string& path) {
    if (!path.empty() && path.back() != '\\') path += '\\';
}

} // namespace

void TForm1::SearchTree(std::string path) {
    SearchDir(path);
    if (!ChSub.checked()) return;
    endWithBackslash(path);
    platform::FindData entry;
    std::unique_ptr<platform::FileListing> listing = Services.files->findFirst(path + "*.*", entry);
    if (!listing) return;
    do {
        if (entry.cFileName == "." || entry.cFileName == "..") continue;
        if (entry.dwFileAttributes & platform::FILE_ATTRIBUTE_DIRECTORY) SearchTree(path + entry.cFileName);
        Application.processMessages();
    } while (listing->findNext(entry));
}

void TForm1::SearchDir(std::string path) {
    endWithBackslash(path);
    const std::string mask = Edit1.text();
    platform::FindData entry;
    std::unique_ptr<platform::FileListing> listing = Services.files->findFirst(path + mask, entry);
    if (!listing) return;
    do {
        if (!entry.cFileName.empty()) ResList.add(path + entry.cFileName);
    } while (listing->findNext(entry));
}
