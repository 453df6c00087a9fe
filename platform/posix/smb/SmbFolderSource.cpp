#include "platform/posix/smb/SmbFolderSource.h"

#include "platform/posix/smb/UncPattern.h"

#include <optional>
#include <utility>

namespace platform {

SmbFolderSource::SmbFolderSource(std::shared_ptr<SmbSession> session) : session_(std::move(session)) {}

std::shared_ptr<const FolderEntries> SmbFolderSource::read(const std::string& host, const std::string& folder) {
    SmbContext* files = session_->files();
    if (!files) return nullptr;
    const std::optional<std::string> address = session_->smbAddress(host);
    if (!address) return nullptr;
    const std::optional<std::string> url = smbFolderUrl(*address, folder);
    if (!url) return nullptr;
    std::vector<SmbFileEntry> listed;
    if (files->listFiles(*url, listed) != 0) return nullptr;
    auto entries = std::make_shared<FolderEntries>();
    entries->reserve(listed.size());
    for (SmbFileEntry& entry : listed) entries->push_back({std::move(entry.name), entry.attributes});
    return entries;
}

} // namespace platform
