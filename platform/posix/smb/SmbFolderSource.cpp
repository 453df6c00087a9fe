#include "platform/posix/smb/SmbFolderSource.h"

#include <cerrno>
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
    std::vector<SmbFileEntry> listed;
    if (session_->noteFailure(host, visit->listFolder(folder, listed)) != 0) return nullptr;
    auto entries = std::make_shared<FolderEntries>();
    entries->reserve(listed.size());
    for (SmbFileEntry& entry : listed)
        entries->push_back({std::move(entry.name), entry.attributes, entry.size, entry.lastWriteTime});
    return entries;
}

void SmbFolderSource::expect(const std::string& host, const std::vector<std::string>& folders) {
    // Only the visit under way: expecting starts no visit, no probe, no connection.
    if (const std::shared_ptr<HostVisit> visit = session_->visitUnderWay(host)) visit->expect(folders);
}

} // namespace platform
