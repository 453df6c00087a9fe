#pragma once
// The entries of the folder read last, kept for the one listing that follows: a
// search lists a folder with its mask and then at once with *.* to walk it. Only one
// folder is kept, and only for one reuse shortly after its read, so memory stays
// bounded and a later search sees the folder as it is then.
#include "platform/posix/smb/FolderSource.h"

#include <chrono>
#include <memory>
#include <string>

namespace platform {

class FolderCache {
public:
    using Clock = std::chrono::steady_clock;

    explicit FolderCache(Clock::duration freshness);

    // The kept entries of `key` if they were read less than `freshness` before `now`
    // and have not been reused yet; they are given out once.
    std::shared_ptr<const FolderEntries> reuse(const std::string& key, Clock::time_point now);
    // Keeps `entries`, read at `now`, in place of whatever was kept.
    void keep(const std::string& key, std::shared_ptr<const FolderEntries> entries, Clock::time_point now);

private:
    Clock::duration freshness_;
    std::string key_;
    std::shared_ptr<const FolderEntries> entries_;
    Clock::time_point readAt_;
};

} // namespace platform
