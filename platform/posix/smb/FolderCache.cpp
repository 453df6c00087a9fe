/*
 * Holds one folder's entries in a single slot, which keep() overwrites and a successful reuse()
 * empties.
 */
#include "platform/posix/smb/FolderCache.h"

#include <utility>

namespace platform {

FolderCache::FolderCache(Clock::duration freshness) : freshness_(freshness) {}

std::shared_ptr<const FolderEntries> FolderCache::reuse(const std::string& key, Clock::time_point now) {
    // A miss leaves the slot untouched; an age equal to `freshness_` is already too old.
    if (!entries_ || key != key_ || now - readAt_ >= freshness_) return nullptr;
    key_.clear();
    return std::exchange(entries_, nullptr);
}

void FolderCache::keep(const std::string& key, std::shared_ptr<const FolderEntries> entries, Clock::time_point now) {
    key_ = key;
    entries_ = std::move(entries);
    readAt_ = now;
}

} // namespace platform
