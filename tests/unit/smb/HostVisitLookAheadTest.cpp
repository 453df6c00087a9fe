// A visit's folders over our own SMB2 client against the fake server on loopback:
// listings started ahead are handed out in the order they are read, each folder is
// listed once, and a visit that ends with listings under way leaves no connection.
#include "platform/posix/smb/HostVisit.h"

#include "tests/unit/smb2/FakeSmbServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using fake::Misdeed;
using platform::smb2::Command;
using platform::smb2::DirectoryEntry;
using Clock = std::chrono::steady_clock;

DirectoryEntry folder(std::string name) { return {std::move(name), 0x10, 0, 132'000'000'000'000'000}; }
DirectoryEntry file(std::string name) { return {std::move(name), 0x80, 5, 133'000'000'000'000'000}; }

// DOCS: the top with two subfolders, one of them with one of its own.
fake::Options tree() {
    fake::Options options;
    options.shares["DOCS"][""] = {folder("."), folder(".."), file("top.txt"), folder("a"), folder("b")};
    options.shares["DOCS"]["a"] = {folder("."), folder(".."), file("in a.txt"), folder("deep")};
    options.shares["DOCS"]["a\\deep"] = {folder("."), folder(".."), file("deep.txt")};
    options.shares["DOCS"]["b"] = {folder("."), folder(".."), file("in b.txt")};
    return options;
}

platform::HostVisit visitOf(const fake::Server& server) {
    in_addr loopback{};
    loopback.s_addr = htonl(INADDR_LOOPBACK);
    return {loopback, {platform::SmbAnswer::Answers, server.port(), false}};
}

std::vector<std::string> names(const std::vector<platform::SmbFileEntry>& entries) {
    std::vector<std::string> out;
    out.reserve(entries.size());
    for (const platform::SmbFileEntry& entry : entries) out.push_back(entry.name);
    return out;
}

using Names = std::vector<std::string>;

// What the server saw, once it has seen the client hang up (or a second has passed).
fake::Record afterHangUp(const fake::Server& server) {
    for (int i = 0; i < 100 && !server.record().hungUp; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return server.record();
}

TEST(HostVisitLookAhead, AWalkGetsEachFolderInItsPlaceWithOneListingEach) {
    const fake::Server server(tree());
    {
        platform::HostVisit visit = visitOf(server);
        std::vector<platform::SmbFileEntry> entries;
        ASSERT_EQ(visit.listFolder("DOCS\\", entries), 0);
        EXPECT_EQ(names(entries), (Names{".", "..", "top.txt", "a", "b"}));
        // The walk's order: a, what a holds, then b; the reads come as a walk makes them,
        // slashes and all.
        visit.expect({"DOCS\\a\\", "DOCS\\b\\"});
        entries.clear();
        ASSERT_EQ(visit.listFolder("DOCS/a", entries), 0);
        EXPECT_EQ(names(entries), (Names{".", "..", "in a.txt", "deep"}));
        visit.expect({"DOCS\\a\\deep\\"});
        entries.clear();
        ASSERT_EQ(visit.listFolder("DOCS\\a\\deep\\", entries), 0);
        EXPECT_EQ(names(entries), (Names{".", "..", "deep.txt"}));
        entries.clear();
        ASSERT_EQ(visit.listFolder("DOCS\\b\\", entries), 0);
        EXPECT_EQ(names(entries), (Names{".", "..", "in b.txt"}));
        // A folder that is not there fails alone; the connection goes on.
        entries.clear();
        EXPECT_EQ(visit.listFolder("DOCS\\gone\\", entries), ENOENT);
        EXPECT_EQ(visit.listFolder("DOCS\\b\\", entries), 0);
    }
    const fake::Record record = afterHangUp(server);
    EXPECT_EQ(record.requests.at(Command::Create), 6) << "one open per folder read";
    EXPECT_EQ(record.requests.count(Command::TreeConnect), 1u);
    EXPECT_TRUE(record.hungUp);
}

TEST(HostVisitLookAhead, ReadsThatLeaveTheExpectedPathGiveUpWhatWasStartedAndStillGetTheirOwn) {
    const fake::Server server(tree());
    platform::HostVisit visit = visitOf(server);
    visit.expect({"DOCS\\b\\", "DOCS\\a\\"});
    std::vector<platform::SmbFileEntry> entries;
    ASSERT_EQ(visit.listFolder("DOCS\\a\\deep\\", entries), 0);
    EXPECT_EQ(names(entries), (Names{".", "..", "deep.txt"}));
    entries.clear();
    ASSERT_EQ(visit.listFolder("DOCS\\b\\", entries), 0);
    EXPECT_EQ(names(entries), (Names{".", "..", "in b.txt"}));
}

TEST(HostVisitLookAhead, ALargeFolderComesInPartsAndAReadGivenUpAsksNoMore) {
    fake::Options options = tree();
    for (int i = 0; i < 1000; ++i) options.shares["DOCS"]["b"].push_back(file("f" + std::to_string(i) + ".dat"));
    options.entriesPerReply = 100;
    const fake::Server server(options);
    {
        platform::HostVisit visit = visitOf(server);
        std::vector<platform::SmbFileEntry> entries;
        {
            const std::unique_ptr<platform::HostVisit::FolderRead> read = visit.readFolder("DOCS\\b\\");
            bool done = true;
            ASSERT_EQ(read->next(entries, done), 0);
            EXPECT_FALSE(done);
            EXPECT_LT(entries.size(), 1003u) << "the first replies, not the whole folder";
            EXPECT_EQ(entries.front().name, ".");
        }
        entries.clear();
        ASSERT_EQ(visit.listFolder("DOCS\\b\\", entries), 0);
        EXPECT_EQ(entries.size(), 1003u);
    }
    const fake::Record record = afterHangUp(server);
    EXPECT_EQ(record.requests.at(Command::Create), 2);
    // A whole read takes 11 queries and the one that finds no more.
    EXPECT_LT(record.requests.at(Command::QueryDirectory), 12 + 6) << "the read given up stopped asking";
}

TEST(HostVisitLookAhead, AVisitEndingWithListingsUnderWayLeavesNoConnection) {
    // The server answers the first listing and none of those the look-ahead starts.
    fake::Options options = tree();
    options.misdeed = [](Command command, int nth) {
        return command == Command::Create && nth > 1 ? Misdeed::Silence : Misdeed::None;
    };
    const fake::Server server(options);
    Clock::time_point ended;
    {
        platform::HostVisit visit = visitOf(server);
        std::vector<platform::SmbFileEntry> entries;
        ASSERT_EQ(visit.listFolder("DOCS\\", entries), 0);
        visit.expect({"DOCS\\a\\", "DOCS\\b\\", "DOCS\\a\\deep\\"});
        ended = Clock::now();
    }
    EXPECT_LT(Clock::now() - ended, std::chrono::seconds(3)) << "the goodbye waits a bounded time";
    const fake::Record record = afterHangUp(server);
    EXPECT_TRUE(record.hungUp);
    // From the first unanswered one on, the server counts nothing more.
    EXPECT_EQ(record.requests.at(Command::Create), 2) << "the listings ahead had gone out";
}

} // namespace
