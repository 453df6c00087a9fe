#pragma once
// Reads a share's folder over libsmbclient, by the host's address.
#include "platform/posix/smb/FolderSource.h"
#include "platform/posix/smb/SmbSession.h"

#include <memory>

namespace platform {

class SmbFolderSource final : public FolderSource {
public:
    explicit SmbFolderSource(std::shared_ptr<SmbSession> session);
    std::shared_ptr<const FolderEntries> read(const std::string& host, const std::string& folder) override;

private:
    std::shared_ptr<SmbSession> session_;
};

} // namespace platform
