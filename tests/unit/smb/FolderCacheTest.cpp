/*
 * Checks, on made-up time points rather than by waiting, that the cache holds one folder's
 * listing, hands it to one matching reader and drops it with age.
 */
#include "platform/posix/smb/FolderCache.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using platform::FolderCache;
using platform::FolderEntries;

TEST(FolderCache, GivesTheLastFolderOutOnceWhileItIsFresh) {
    FolderCache cache(5s);
    const FolderCache::Clock::time_point t0{};
    auto docs = std::make_shared<const FolderEntries>(FolderEntries{{"a.txt", 0x80}});
    cache.keep(R"(\\PC1\DOCS\)", docs, t0);
    EXPECT_FALSE(cache.reuse(R"(\\PC1\OTHER\)", t0 + 1s));
    EXPECT_EQ(cache.reuse(R"(\\PC1\DOCS\)", t0 + 1s), docs);
    EXPECT_FALSE(cache.reuse(R"(\\PC1\DOCS\)", t0 + 1s)) << "given out twice";

    // Kept again because the hit above emptied the cache; otherwise the stale check would pass on
    // emptiness alone.
    cache.keep(R"(\\PC1\DOCS\)", docs, t0);
    EXPECT_FALSE(cache.reuse(R"(\\PC1\DOCS\)", t0 + 5s)) << "stale";

    cache.keep(R"(\\PC1\DOCS\)", docs, t0);
    cache.keep(R"(\\PC1\DOCS\2004\)", std::make_shared<const FolderEntries>(), t0);
    EXPECT_FALSE(cache.reuse(R"(\\PC1\DOCS\)", t0)) << "replaced by the folder read after it";
}

} // namespace
