#include "platform/posix/smb/SmbFolderSource.h"

#include "platform/posix/smb/UncPattern.h"

#include <cerrno>
#include <optional>
#include <utility>

namespace platform {

SmbFolderSource::SmbFolderSource(std::shared_ptr<SmbSession> session) : session_(std::move(session)) {}

std::shared_ptr<const FolderEntries> SmbFolderSource::read(const std::string& host, const std::string& folder) {
    session_->noteFolderRead();
    const std::shared_ptr<HostVisit> visit = session_->visit(host);
    if (!visit) {
        session_->noteFailure(host, EHOSTUNREACH);
        return nullptr;
    }
    const std::optional<std::string> url = smbFolderUrl(visit->addressText(), folder);
    if (!url) return nullptr;
    const std::string share = folder.substr(0, folder.find_first_of("\\/"));
    std::vector<SmbFileEntry> listed;
    if (session_->noteFailure(host, visit->listFolder(share, *url, listed)) != 0) return nullptr;
    auto entries = std::make_shared<FolderEntries>();
    entries->reserve(listed.size());
    for (SmbFileEntry& entry : listed)
        entries->push_back({std::move(entry.name), entry.attributes, entry.size, entry.lastWriteTime});
    return entries;
}

} // namespace platform
