#pragma once
// Where the entries of a share's folder come from: one read of the folder, handed over
// in parts as they arrive.
#include "platform/WildcardListing.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {

using FolderEntries = std::vector<FindData>;

// One read of a folder under way; dropping it gives up what has not come yet.
class FolderRead {
public:
    enum class State {
        More,     // more entries may follow
        Complete, // the folder's last entry has come
        BrokeOff, // the read failed: what came before stands, nothing follows
    };
    virtual ~FolderRead() = default;
    // Appends the entries that came next to `entries`, in the order the server gives
    // them, waiting (bounded) for some.
    virtual State next(FolderEntries& entries) = 0;
};

class FolderSource {
public:
    virtual ~FolderSource() = default;
    // Starts reading the folder `folder` (SHARE\dir\) on `host`; null when it cannot be
    // read at all.
    virtual std::unique_ptr<FolderRead> read(const std::string& host, const std::string& folder) = 0;
    // Tells that `folders` (SHARE\dir\ each) of `host` are read next, nearest first, so
    // that their reads may start ahead.
    virtual void expect(const std::string& host, const std::vector<std::string>& folders) = 0;
};

} // namespace platform
