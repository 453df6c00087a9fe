#pragma once
// Where the entries of a share's folder come from: one read of the whole folder.
#include "platform/WildcardListing.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {

using FolderEntries = std::vector<FindData>;

class FolderSource {
public:
    virtual ~FolderSource() = default;
    // Every entry of the folder `folder` (SHARE\dir\) on `host`, in the order the server
    // gives them; null when the folder cannot be read at all.
    virtual std::shared_ptr<const FolderEntries> read(const std::string& host, const std::string& folder) = 0;
    // Tells that `folders` (SHARE\dir\ each) of `host` are read next, nearest first, so
    // that their reads may start ahead.
    virtual void expect(const std::string& host, const std::vector<std::string>& folders) = 0;
};

} // namespace platform
