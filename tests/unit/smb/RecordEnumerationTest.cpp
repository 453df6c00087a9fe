/*
 * Checks how RecordEnumeration hands out a list of records through enumResource, whose count and
 * size are inputs that the call overwrites. The tests take records one at a time, offer too little
 * room, and start from an empty list. Together they hold it to one rule: the position moves on
 * only past records that were delivered, and the end is reported again on a further call.
 */
#include "platform/posix/smb/RecordEnumeration.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using platform::NetResource;
using platform::ResourceRecord;

namespace {

// The literal is two backslashes once unescaped, so "PC1" becomes \\PC1.
ResourceRecord server(const std::string& name) {
    ResourceRecord r;
    r.displayType = platform::RESOURCEDISPLAYTYPE_SERVER;
    r.remoteName = "\\\\" + name;
    return r;
}

// Records lie one after another from the start of the buffer. The copy is needed because a byte
// buffer promises no alignment, and it takes only the pointers, so the buffer must outlive their
// use.
NetResource recordAt(const std::vector<unsigned char>& buffer, std::size_t index) {
    NetResource r;
    std::memcpy(&r, buffer.data() + index * sizeof r, sizeof r);
    return r;
}

TEST(RecordEnumeration, HandsOutTheRecordsRequestByRequest) {
    platform::RecordEnumeration enumeration({server("PC1"), server("PC2"), server("FS3")});
    std::vector<unsigned char> buffer(1920);
    std::vector<std::string> seen;
    for (;;) {
        // Set anew for each request, because the call before has overwritten both.
        std::uint32_t count = 1;
        std::uint32_t size = 1888;
        const std::uint32_t result = enumeration.enumResource(count, buffer.data(), size);
        if (result == platform::ERROR_NO_MORE_ITEMS) break;
        ASSERT_EQ(result, platform::NO_ERROR);
        ASSERT_EQ(count, 1u);
        // Copies the text into a string of its own before the next request reuses the buffer.
        seen.emplace_back(recordAt(buffer, 0).lpRemoteName);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{R"(\\PC1)", R"(\\PC2)", R"(\\FS3)"}));
    // Asking again after the end must give the same result, with a count of 0.
    std::uint32_t count = 1;
    std::uint32_t size = 1888;
    EXPECT_EQ(enumeration.enumResource(count, buffer.data(), size), platform::ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(count, 0u);
}

TEST(RecordEnumeration, AsksForMoreRoomWithoutLosingTheRecord) {
    // The name alone is 102 characters, so the record cannot fit into the 64 bytes offered first.
    ResourceRecord big = server(std::string(100, 'X'));
    platform::RecordEnumeration enumeration({big, server("PC2")});
    std::vector<unsigned char> buffer(200);
    std::uint32_t count = 2;
    std::uint32_t size = 64;
    EXPECT_EQ(enumeration.enumResource(count, buffer.data(), size), platform::ERROR_MORE_DATA);
    // On failure size carries the room the record needs, so a caller can come back with a buffer
    // large enough.
    EXPECT_EQ(size, platform::resourceSize(big));
    count = 2;
    size = static_cast<std::uint32_t>(buffer.size());
    ASSERT_EQ(enumeration.enumResource(count, buffer.data(), size), platform::NO_ERROR);
    ASSERT_EQ(count, 1u); // the second does not fit behind the first
    // The refused record comes first on the second try, which shows that the failed call did not
    // skip it.
    EXPECT_EQ(std::string(recordAt(buffer, 0).lpRemoteName), "\\\\" + std::string(100, 'X'));
}

TEST(RecordEnumeration, AnEmptyContainerEndsAtOnce) {
    platform::RecordEnumeration enumeration({});
    std::vector<unsigned char> buffer(64);
    std::uint32_t count = 1;
    std::uint32_t size = 64;
    EXPECT_EQ(enumeration.enumResource(count, buffer.data(), size), platform::ERROR_NO_MORE_ITEMS);
}

} // namespace
