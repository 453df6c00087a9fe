// A visit of a hostile server, or of one with someone on the way, against the fake server
// on loopback: each row an attack and what the user gets of the host. A logon that cannot
// be verified, a bad signature or a malformed answer ends the visit (EPROTO, reported as a
// failed listing) and is not tried again through libsmbclient; names are handed over as
// the server sent them, control characters and all, for the output to show safely.
#include "platform/posix/smb/HostVisit.h"

#include "tests/unit/smb2/FakeSmbServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using fake::Misdeed;
using platform::smb2::Command;
using platform::smb2::DirectoryEntry;
using Clock = std::chrono::steady_clock;

DirectoryEntry folder(std::string name) { return {std::move(name), 0x10, 0, 0}; }
DirectoryEntry file(std::string name) { return {std::move(name), 0x80, 5, 0}; }

const std::vector<DirectoryEntry> kOdd = {folder("."), folder(".."), file("\x1b[31mred.txt"), file("fake\nline.txt"),
                                          file("cr\r.txt"), file("bell\a")};

struct Attack {
    const char* name;
    std::uint16_t dialect;
    Command command;
    int nth;
    Misdeed misdeed;
    bool password;
    const char* folder;
    int expected; // errno of the listing, for this read and every later one when not 0
};

std::shared_ptr<const platform::SmbLogin> alice() {
    return std::make_shared<platform::SmbLogin>(platform::SmbLogin::Kind::Password, "alice", "secret", "OFFICE");
}

TEST(HostVisitHostile, EndsTheVisitOfAServerNotToBeBelievedAndHandsOverNamesAsSent) {
    const Attack attacks[] = {
        {"guest flag on an unsigned final logon reply", 0x0311, Command::SessionSetup, 2, Misdeed::Guest, true, "DOCS\\",
         EPROTO},
        {"a tampered signature on the final logon reply", 0x0210, Command::SessionSetup, 2, Misdeed::BadSignature, true,
         "DOCS\\", EPROTO},
        {"a dialect stripped from the negotiate", 0x0311, Command::Negotiate, 1, Misdeed::StripDialect, true, "DOCS\\",
         EPROTO},
        {"a tampered signature on directory data", 0x0300, Command::QueryDirectory, 1, Misdeed::BadSignature, true,
         "DOCS\\", EPROTO},
        {"a directory reply announcing 16 MiB", 0x0311, Command::QueryDirectory, 1, Misdeed::Bloat, false, "DOCS\\",
         EPROTO},
        {"an endless listing of 255-unit names", 0x0311, Command::Negotiate, 0, Misdeed::None, false, "DOCS\\endless\\",
         EPROTO},
        {"control characters in names: listed as sent", 0x0311, Command::Negotiate, 0, Misdeed::None, false,
         "DOCS\\odd\\", 0},
    };
    for (const Attack& attack : attacks) {
        SCOPED_TRACE(attack.name);
        fake::Options options;
        options.dialect = attack.dialect;
        options.password = "secret";
        options.shares["DOCS"][""] = {folder("."), folder(".."), file("a.txt")};
        options.shares["DOCS"]["odd"] = kOdd;
        options.shares["DOCS"]["endless"] = {};
        options.endless["DOCS"]["endless"] = 255;
        options.misdeed = [&](Command c, int n) { return c == attack.command && n == attack.nth ? attack.misdeed : Misdeed::None; };
        const fake::Server server(options);
        in_addr loopback{};
        loopback.s_addr = htonl(INADDR_LOOPBACK);
        platform::HostVisit visit(loopback, {platform::SmbAnswer::Answers, server.port(), false},
                                  attack.password ? alice() : nullptr);
        std::vector<platform::SmbFileEntry> entries;
        const Clock::time_point start = Clock::now();
        EXPECT_EQ(visit.listFolder(attack.folder, entries), attack.expected);
        EXPECT_LT(Clock::now() - start, 30s);
        if (attack.expected == 0) {
            ASSERT_EQ(entries.size(), kOdd.size());
            for (std::size_t i = 0; i < kOdd.size(); ++i) EXPECT_EQ(entries[i].name, kOdd[i].name);
            continue;
        }
        entries.clear();
        const Clock::time_point again = Clock::now();
        EXPECT_EQ(visit.listFolder("DOCS\\", entries), attack.expected) << "the visit is over";
        EXPECT_TRUE(entries.empty());
        EXPECT_LT(Clock::now() - again, 100ms) << "nothing more is asked, of our client or libsmbclient";
        EXPECT_EQ(server.record().requests.at(Command::Negotiate), 1);
    }
}

} // namespace
