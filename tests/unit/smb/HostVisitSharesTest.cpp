// A visit's share list over our own SMB2 client against the fake server on loopback,
// which answers from the srvsvc pipe with replies captured from Samba: the list read
// ahead is carried to its end and handed to the scan with no connection held, or with
// the connection kept for the folders where asked, a logon
// begun ahead waits for nothing, the probe's connection is replaced when the server let
// it go and waited on once when the server hangs there, and names that would reach past
// the share never become records.
#include "platform/posix/smb/HostVisit.h"
#include "platform/posix/smb/SmbResourceRecords.h"

#include "tests/unit/smb2/FakeSmbServer.h"
#include "tests/unit/smb2/Hex.h"
#include "tests/unit/smb2/RpcCaptures.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <libsmbclient.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using fake::Misdeed;
using platform::SmbEntry;
using platform::smb2::Bytes;
using platform::smb2::Command;
using Clock = std::chrono::steady_clock;

// PC1's share list as Samba sent it: DOCS, PUBLIC, DATA$, LASER and IPC$.
fake::Options pc1() {
    fake::Options options;
    options.bindAnswer = hex(kSambaBindAck);
    options.shareListAnswer = rpcCapture("pc1-share-list.bin");
    options.shares["DOCS"][""] = {{".", 0x10, 0, 0}, {"..", 0x10, 0, 0}};
    return options;
}

// `name`'s UTF-16LE characters in `bytes` given the letters of `with`, as long.
void rename(Bytes& bytes, const std::u16string& name, const std::u16string& with) {
    Bytes from;
    Bytes to;
    for (std::size_t i = 0; i < name.size(); ++i) {
        from.insert(from.end(), {static_cast<std::uint8_t>(name[i]), static_cast<std::uint8_t>(name[i] >> 8)});
        to.insert(to.end(), {static_cast<std::uint8_t>(with[i]), static_cast<std::uint8_t>(with[i] >> 8)});
    }
    const auto at = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
    ASSERT_NE(at, bytes.end());
    std::copy(to.begin(), to.end(), at);
}

platform::HostVisit visitOf(const fake::Server& server) {
    in_addr loopback{};
    loopback.s_addr = htonl(INADDR_LOOPBACK);
    return {loopback, {platform::SmbAnswer::Answers, server.port(), false}};
}

fake::Record afterHangUp(const fake::Server& server) {
    for (int i = 0; i < 100 && !server.record().hungUp; ++i) std::this_thread::sleep_for(10ms);
    return server.record();
}

std::vector<std::pair<unsigned, std::string>> kinds(const std::vector<SmbEntry>& entries) {
    std::vector<std::pair<unsigned, std::string>> out;
    out.reserve(entries.size());
    for (const SmbEntry& entry : entries) out.emplace_back(entry.type, entry.name);
    return out;
}

TEST(HostVisitShares, AListStartedAheadIsCarriedInAndHandedOverWithNoConnectionHeld) {
    fake::Options options = pc1();
    // Every answer of the pipe comes late, as from a server starting its RPC service.
    options.misdeed = [](Command c, int) { return c == Command::Ioctl ? Misdeed::Pending : Misdeed::None; };
    const fake::Server server(options);
    platform::HostVisit visit = visitOf(server);
    visit.listSharesAhead(Clock::now(), false);
    EXPECT_TRUE(visit.sharesAheadUnderWay());
    visit.carrySharesAhead(Clock::now() + 5s, false);
    EXPECT_FALSE(visit.sharesAheadUnderWay());
    const fake::Record record = afterHangUp(server);
    EXPECT_TRUE(record.hungUp) << "the connection closes once the list is in";
    EXPECT_EQ(record.requests.at(Command::Logoff), 1) << "with a goodbye";
    std::vector<SmbEntry> entries;
    ASSERT_EQ(visit.listShares(entries), 0);
    EXPECT_EQ(kinds(entries), (std::vector<std::pair<unsigned, std::string>>{{SMBC_FILE_SHARE, "DOCS"},
                                                                             {SMBC_FILE_SHARE, "PUBLIC"},
                                                                             {SMBC_FILE_SHARE, "DATA$"},
                                                                             {SMBC_PRINTER_SHARE, "LASER"},
                                                                             {SMBC_IPC_SHARE, "IPC$"}}));
    EXPECT_EQ(entries[0].comment, "Documents");
}

// Kept for the scan's folder reads, the connection the list was read over ahead serves
// them: no second connection, no second logon. A server that let the idle connection go
// meanwhile gets a new one for the folders.
TEST(HostVisitShares, AConnectionKeptAfterTheListAheadServesTheFolders) {
    for (const bool letGo : {false, true}) {
        SCOPED_TRACE(letGo ? "the server let the kept connection go" : "the server kept it");
        fake::Options options = pc1();
        // The second IOCTL carries the share list's answer.
        if (letGo)
            options.misdeed = [](Command c, int nth) {
                return c == Command::Ioctl && nth == 2 ? Misdeed::AnswerThenHangUp : Misdeed::None;
            };
        const fake::Server server(options);
        {
            platform::HostVisit visit = visitOf(server);
            visit.listSharesAhead(Clock::now(), true);
            visit.carrySharesAhead(Clock::now() + 5s, true);
            ASSERT_FALSE(visit.sharesAheadUnderWay());
            EXPECT_TRUE(visit.keepsConnection());
            EXPECT_EQ(server.record().requests.count(Command::Logoff), 0u) << "no goodbye while it is kept";
            // The server lets go while the connection waits, not as the scan begins to use it.
            for (int i = 0; letGo && i < 200 && server.record().serverHangUps == 0; ++i)
                std::this_thread::sleep_for(10ms);
            std::vector<SmbEntry> entries;
            ASSERT_EQ(visit.listShares(entries), 0);
            EXPECT_EQ(entries.size(), 5u);
            std::vector<platform::SmbFileEntry> files;
            ASSERT_EQ(visit.listFolder("DOCS\\", files), 0);
            EXPECT_EQ(files.size(), 2u);
            EXPECT_FALSE(visit.keepsConnection()) << "it is the scan's now";
            EXPECT_EQ(server.record().requests.at(Command::Negotiate), letGo ? 2 : 1);
        }
        EXPECT_TRUE(afterHangUp(server).hungUp);
        EXPECT_EQ(server.record().requests.at(Command::Logoff), 1) << "one goodbye, at the visit's end";
    }
}

// A server that answered the logon and then takes seconds to open the srvsvc pipe,
// saying nothing meanwhile (Samba starting its RPC helpers on a busy machine), is slow,
// not gone: its shares are listed.
TEST(HostVisitShares, AServerSlowToOpenThePipeIsWaitedFor) {
    fake::Options options = pc1();
    options.lateBy = 3s;
    options.misdeed = [](Command c, int nth) { return c == Command::Create && nth == 1 ? Misdeed::Late : Misdeed::None; };
    const fake::Server server(options);
    platform::HostVisit visit = visitOf(server);
    std::vector<SmbEntry> entries;
    ASSERT_EQ(visit.listShares(entries), 0);
    EXPECT_EQ(entries.size(), 5u);
    EXPECT_EQ(server.record().requests.at(Command::Negotiate), 1) << "on the one connection, not tried again";
}

// A visit ahead begins its logon over the probe's connection and waits for nothing: a
// loop carries it turn by turn as the server answers, or the scan finishes it when its
// turn comes first. Either way the shares come over that one connection.
TEST(HostVisitShares, ALogonBegunAheadWaitsForNothingAndIsFinishedByWhoeverComesFirst) {
    for (const bool carried : {true, false}) {
        fake::Options options = pc1();
        options.lateBy = 300ms;
        options.misdeed = [](Command c, int nth) {
            return c == Command::SessionSetup && nth == 1 ? Misdeed::Late : Misdeed::None;
        };
        const fake::Server server(options);
        in_addr loopback{};
        loopback.s_addr = htonl(INADDR_LOOPBACK);
        platform::UniqueFd probed(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr = loopback;
        to.sin_port = htons(server.port());
        ASSERT_EQ(::connect(probed.get(), reinterpret_cast<const sockaddr*>(&to), sizeof to), 0);
        platform::HostVisit visit(loopback, {platform::SmbAnswer::Answers, server.port(), false, std::move(probed)});
        const Clock::time_point start = Clock::now();
        visit.listSharesAhead(Clock::now(), false);
        EXPECT_LT(Clock::now() - start, 200ms) << carried << ": nothing waits for the late logon";
        ASSERT_TRUE(visit.sharesAheadUnderWay()) << carried;
        while (carried && visit.sharesAheadUnderWay()) {
            bool sending = false;
            pollfd ready{visit.sharesAheadSocket(sending), POLLIN, 0};
            ASSERT_GE(ready.fd, 0);
            if (sending) ready.events |= POLLOUT;
            ASSERT_GE(::poll(&ready, 1, 2000), 1) << "the server answers within its lateness";
            visit.carrySharesAhead(Clock::now(), false);
        }
        std::vector<SmbEntry> entries;
        ASSERT_EQ(visit.listShares(entries), 0) << carried;
        EXPECT_EQ(entries.size(), 5u) << carried;
        EXPECT_EQ(server.record().requests.at(Command::Negotiate), 1) << carried << ": one connection";
    }
}

TEST(HostVisitShares, AConnectionTheProbeKeptThatTheServerLetGoIsReplacedByANewOne) {
    const fake::Server server(pc1());
    // The probe's connection, its far end gone since (a server tired of waiting for
    // the NEGOTIATE).
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends), 0);
    ::close(ends[1]);
    in_addr loopback{};
    loopback.s_addr = htonl(INADDR_LOOPBACK);
    platform::HostVisit visit(loopback,
                              {platform::SmbAnswer::Answers, server.port(), false, platform::UniqueFd(ends[0])});
    std::vector<SmbEntry> entries;
    ASSERT_EQ(visit.listShares(entries), 0);
    EXPECT_EQ(entries.size(), 5u);
    EXPECT_EQ(server.record().requests.at(Command::Negotiate), 1) << "read by our client over a new connection";
}

TEST(HostVisitShares, AServerSilentOnTheConnectionTheProbeKeptCostsOneBoundedWait) {
    const fake::Server server(pc1());
    // The probe's connection, its far end open and mute (a server that hung after it
    // answered the probe).
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends), 0);
    const platform::UniqueFd mute(ends[1]);
    in_addr loopback{};
    loopback.s_addr = htonl(INADDR_LOOPBACK);
    platform::HostVisit visit(loopback,
                              {platform::SmbAnswer::Answers, server.port(), false, platform::UniqueFd(ends[0])});
    std::vector<SmbEntry> entries;
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(visit.listShares(entries), ETIMEDOUT);
    EXPECT_LT(Clock::now() - start, 5s);
    std::vector<platform::SmbFileEntry> files;
    const Clock::time_point again = Clock::now();
    EXPECT_EQ(visit.listFolder("DOCS\\", files), ETIMEDOUT) << "the host has gone silent";
    EXPECT_LT(Clock::now() - again, 100ms);
    EXPECT_EQ(server.record().requests.count(Command::Negotiate), 0u) << "no second connection to a silent host";
}

TEST(HostVisitShares, APasswordTheServerRefusesIsTriedOnceAndEndsTheVisit) {
    fake::Options options = pc1();
    options.password = "right";
    const fake::Server server(options);
    in_addr loopback{};
    loopback.s_addr = htonl(INADDR_LOOPBACK);
    platform::HostVisit visit(
        loopback, {platform::SmbAnswer::Answers, server.port(), false},
        std::make_shared<const platform::SmbLogin>(platform::SmbLogin::Kind::Password, "alice", "wrong", "LAB"));
    std::vector<SmbEntry> entries;
    // libsmbclient would log on again over a connection the fake server never takes.
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(visit.listShares(entries), EACCES);
    std::vector<platform::SmbFileEntry> files;
    EXPECT_EQ(visit.listFolder("DOCS\\", files), EACCES);
    EXPECT_LT(Clock::now() - start, 1s);
    EXPECT_EQ(server.record().requests.at(Command::Negotiate), 1);
}

TEST(HostVisitShares, AVisitAheadThatGoesWithItsListUnderWayLeavesNoConnection) {
    fake::Options options = pc1();
    options.misdeed = [](Command c, int) { return c == Command::Ioctl ? Misdeed::Silence : Misdeed::None; };
    const fake::Server server(options);
    in_addr loopback{};
    loopback.s_addr = htonl(INADDR_LOOPBACK);
    auto visit = std::make_unique<platform::HostVisit>(
        loopback, platform::SmbProbe{platform::SmbAnswer::Answers, server.port(), false});
    visit->listSharesAhead(Clock::now() + 50ms, false);
    ASSERT_TRUE(visit->sharesAheadUnderWay());
    bool sending = false;
    EXPECT_GE(visit->sharesAheadSocket(sending), 0) << "a loop can carry it";
    const Clock::time_point start = Clock::now();
    visit.reset();
    EXPECT_LT(Clock::now() - start, 100ms) << "no goodbye waits on a server busy with the list";
    EXPECT_TRUE(afterHangUp(server).hungUp);
}

TEST(HostVisitShares, NamesThatWouldReachPastTheShareBecomeNoRecords) {
    fake::Options options = pc1();
    rename(options.shareListAnswer, u"DOCS", u"D/CS");
    rename(options.shareListAnswer, u"LASER", u"..\\ER");
    const fake::Server server(options);
    platform::HostVisit visit = visitOf(server);
    std::vector<SmbEntry> entries;
    ASSERT_EQ(visit.listShares(entries), 0);
    std::vector<std::string> names;
    for (const platform::ResourceRecord& record : platform::shareRecords("PC1", entries, platform::RESOURCETYPE_ANY))
        names.push_back(record.remoteName.value_or(""));
    EXPECT_EQ(names, std::vector<std::string>{"\\\\PC1\\PUBLIC"});
}

} // namespace
