#pragma once
// Wildcard listings of UNC paths: the folder is read whole from its source and its
// entries are matched against the mask with the Windows wildcard rules. A folder
// listed with a mask and then with *.* is read once.
#include "platform/WildcardListing.h"
#include "platform/posix/smb/FolderCache.h"
#include "platform/posix/smb/FolderSource.h"

#include <cstddef>
#include <memory>

namespace platform {

class SmbWildcardListing final : public WildcardListing {
public:
    explicit SmbWildcardListing(std::unique_ptr<FolderSource> source);

    std::unique_ptr<FileListing> findFirst(const std::string& pattern, FindData& first) override;

    // How many folder reads went to the source (the network) so far.
    std::size_t folderReads() const { return folderReads_; }

private:
    std::unique_ptr<FolderSource> source_;
    FolderCache cache_;
    std::size_t folderReads_ = 0;
};

} // namespace platform
