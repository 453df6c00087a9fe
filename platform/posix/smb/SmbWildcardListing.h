#pragma once
// Wildcard listings of UNC paths: the folder's entries are matched against the mask
// with the Windows wildcard rules as they come from its source, so a listing begins
// with the first part of a large folder. A folder listed with a mask and then with *.*
// is read once.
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
    // Shared with the listings that fill it when their read completes.
    std::shared_ptr<FolderCache> cache_;
    std::size_t folderReads_ = 0;
};

} // namespace platform
