#pragma once
// Reads a share's folder through the visit of its host.
#include "platform/posix/smb/FolderSource.h"
#include "platform/posix/smb/SmbSession.h"

#include <memory>

namespace platform {

class SmbFolderSource final : public FolderSource {
public:
    explicit SmbFolderSource(std::shared_ptr<SmbSession> session);
    std::unique_ptr<FolderRead> read(const std::string& host, const std::string& folder) override;
    void expect(const std::string& host, const std::vector<std::string>& folders) override;

private:
    std::shared_ptr<SmbSession> session_;
};

} // namespace platform
