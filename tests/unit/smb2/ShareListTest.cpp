// The share list over the client's connection against the fake server on loopback: the
// srvsvc pipe of IPC$ answering with replies captured from Samba, whole or in pieces,
// the connection carried along without waiting, and the server's faults.
#include "FakeSmbServer.h"
#include "Hex.h"
#include "RpcCaptures.h"
#include "RpcStubs.h"

#include "platform/posix/smb2/Smb2Client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using fake::Misdeed;
using platform::smb2::Bytes;
using platform::smb2::Clock;
using platform::smb2::Command;
using platform::smb2::Connection;
using platform::smb2::Credentials;
using platform::smb2::DirectoryEntry;
using platform::smb2::Failure;
using platform::smb2::Outcome;
using platform::smb2::ShareEntry;
using Shares = std::vector<ShareEntry>;

// PC1 of the lab: two disks, a hidden one, a printer and IPC$, in one fragment.
fake::Options pc1() {
    fake::Options options;
    options.shares["DOCS"][""] = {{".", 0x10, 0, 0}, {"..", 0x10, 0, 0}, {"readme.txt", 0x80, 16, 0}};
    options.bindAnswer = hex(kSambaBindAck);
    options.shareListAnswer = rpcCapture("pc1-share-list.bin");
    return options;
}

// The same list the parser test reads from this capture, in wire order. 0x80000003 is the special
// flag 0x80000000 with the IPC type 3.
Shares pc1Shares() {
    return {{"DOCS", 0, "Documents"},
            {"PUBLIC", 0, "Public files"},
            {"DATA$", 0, "Data"},
            {"LASER", 1, "Laser printer"},
            {"IPC$", 0x80000003, "IPC Service (Lab server PC1)"}};
}

// Returns null after recording the failure, so a caller must stop with ASSERT_TRUE before using
// the connection.
std::unique_ptr<Connection> connectTo(const fake::Server& server) {
    Outcome<std::unique_ptr<Connection>> connection =
        Connection::connect("127.0.0.1", server.port(), Credentials{}, Clock::now() + 5s);
    if (!connection.ok()) {
        ADD_FAILURE() << "connect: " << describe(connection.failure());
        return nullptr;
    }
    return std::move(connection.value());
}

TEST(Smb2ShareList, ReadsEveryShareWholeOrInPiecesAndListsFoldersOnTheSameConnection) {
    struct Case {
        const char* name;
        const char* capture;
        std::size_t chunk;
    };
    // 64 KiB lets a whole fragment through in one transceive, 100 bytes forces the rest of a reply
    // through reads, and 1,000 puts cuts inside PDU headers.
    const Case cases[] = {
        {"one fragment in one transceive", "pc1-share-list.bin", std::size_t{64} * 1024},
        {"one fragment in a transceive and reads", "pc1-share-list.bin", 100},
        {"2,001 shares in 33 fragments", "many-share-list.bin", std::size_t{64} * 1024},
        {"33 fragments cut across their headers", "many-share-list.bin", 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake::Options options = pc1();
        options.shareListAnswer = rpcCapture(c.capture);
        options.pipeChunk = c.chunk;
        const fake::Server server(options);
        const std::unique_ptr<Connection> connection = connectTo(server);
        ASSERT_TRUE(connection);
        // takeShareList needs no startShareList before it: it starts the work itself and drives it
        // to the end.
        const Outcome<Shares> shares = connection->takeShareList(Clock::now() + 5s);
        ASSERT_TRUE(shares.ok()) << describe(shares.failure());
        // Compared as std::string, since == on two char pointers would compare addresses.
        if (c.capture == std::string("pc1-share-list.bin")) {
            EXPECT_EQ(shares.value(), pc1Shares());
        } else {
            ASSERT_EQ(shares.value().size(), 2001U);
            EXPECT_EQ(shares.value()[0], (ShareEntry{"S0001", 0, "Share 1"}));
            EXPECT_EQ(shares.value()[1999], (ShareEntry{"S2000", 0, "Share 2000"}));
            EXPECT_EQ(shares.value()[2000].name, "IPC$");
        }
        EXPECT_FALSE(connection->shareListUnderWay());
        const Outcome<std::vector<DirectoryEntry>> listed = connection->list("DOCS", "", Clock::now() + 5s);
        ASSERT_TRUE(listed.ok()) << describe(listed.failure());
        EXPECT_EQ(listed.value(), options.shares["DOCS"][""]);
        EXPECT_EQ(connection->trees(), 1U) << "IPC$ is let go once the share list is in";
        // One tree connect for IPC$ and one for DOCS; a third would mean that a tree was opened
        // again.
        EXPECT_EQ(server.record().requests[Command::TreeConnect], 2);
    }
}

TEST(Smb2ShareList, AdvanceCarriesItAsFarAsTheServerAnswersWithoutFailingOnSilence) {
    fake::Options options = pc1();
    // The bind's answer comes late, as from a server starting its RPC service.
    options.misdeed = [](Command c, int) { return c == Command::Ioctl ? Misdeed::Pending : Misdeed::None; };
    const fake::Server server(options);
    const std::unique_ptr<Connection> connection = connectTo(server);
    ASSERT_TRUE(connection);
    connection->startShareList();
    // The deadline is already reached when this is called, so it must return without waiting and
    // leave the list under way.
    connection->advance(Clock::now());
    EXPECT_TRUE(connection->shareListUnderWay());
    EXPECT_TRUE(connection->usable());
    const Outcome<Shares> shares = connection->takeShareList(Clock::now() + 5s);
    ASSERT_TRUE(shares.ok()) << describe(shares.failure());
    EXPECT_EQ(shares.value(), pc1Shares());

    fake::Options silent = pc1();
    silent.misdeed = [](Command c, int nth) {
        // The first Ioctl is the bind and the second carries the share list request, so the server
        // falls silent with the pipe already bound.
        return c == Command::Ioctl && nth == 2 ? Misdeed::Silence : Misdeed::None;
    };
    const fake::Server quiet(silent);
    const std::unique_ptr<Connection> waiting = connectTo(quiet);
    ASSERT_TRUE(waiting);
    waiting->startShareList();
    const Clock::time_point start = Clock::now();
    waiting->advance(start + 200ms);
    // With nothing to read, advance has to wait out its deadline and not return early.
    EXPECT_GE(Clock::now() - start, 200ms);
    EXPECT_TRUE(waiting->shareListUnderWay()) << "silence until the deadline fails nothing here";
    EXPECT_TRUE(waiting->usable());
    // Here silence does count: the 300 ms window ends the list, well before the 5 s deadline. With
    // the 200 ms above about half a second has passed, hence the bound of 2 s below.
    const Outcome<Shares> never = waiting->takeShareList(Clock::now() + 5s, 300ms);
    ASSERT_FALSE(never.ok());
    EXPECT_EQ(never.failure(), Failure::NoAnswer);
    EXPECT_LT(Clock::now() - start, 2s);
}

// A server starting the service behind the pipe answers late. One that said "pending"
// first has told it works on it and gets more than the silence window; one that said
// nothing has only the window its caller gave.
TEST(Smb2ShareList, WaitsLongerForAServerThatSaidItIsWorkingOnIt) {
    struct Case {
        const char* name;
        Command command;
        Misdeed misdeed;
        bool listed;
    };
    const Case cases[] = {
        {"the pipe's open answered pending, the rest late", Command::Create, Misdeed::Pending, true},
        {"the bind answered pending, the rest late", Command::Ioctl, Misdeed::Pending, true},
        {"the pipe's open late with nothing before", Command::Create, Misdeed::Late, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake::Options options = pc1();
        // Later than the window and than loopback's own allowance for lost segments.
        options.lateBy = 2s;
        // Strikes the first request of the chosen command and leaves later ones alone. c is
        // captured by value, so the callback does not depend on the loop variable.
        options.misdeed = [c](Command command, int nth) {
            return command == c.command && nth == 1 ? c.misdeed : Misdeed::None;
        };
        const fake::Server server(options);
        const std::unique_ptr<Connection> connection = connectTo(server);
        ASSERT_TRUE(connection);
        const Clock::time_point start = Clock::now();
        // An answer after 2 s falls outside the 300 ms window but inside the 5 s deadline, so the
        // outcome turns on whether a pending answer came first.
        const Outcome<Shares> shares = connection->takeShareList(start + 5s, 300ms);
        ASSERT_EQ(shares.ok(), c.listed) << (shares.ok() ? "listed" : describe(shares.failure()));
        if (c.listed) {
            EXPECT_EQ(shares.value(), pc1Shares());
        } else {
            EXPECT_EQ(shares.failure(), Failure::NoAnswer);
            EXPECT_LT(Clock::now() - start, 2s) << "silence ends it, not the server's late answer";
        }
    }
}

TEST(Smb2ShareList, FailsAShareListThatMeetsAFault) {
    struct Case {
        const char* name;
        Command command;
        int nth;
        Misdeed misdeed;
        bool pipe;
        Failure expected;
    };
    // nth counts requests of one command: Ioctl 1 is the bind, Ioctl 2 the share list request. The
    // first row has no misdeed; its fault is the missing pipe, so its command and nth play no
    // part.
    const Case cases[] = {
        {"no srvsvc pipe on the server", Command::TreeConnect, 0, Misdeed::None, false, Failure::BadShareName},
        {"hang-up at the bind", Command::Ioctl, 1, Misdeed::HangUp, true, Failure::Refused},
        {"a truncated bind answer", Command::Ioctl, 1, Misdeed::Truncate, true, Failure::ProtocolError},
        {"a truncated share list", Command::Ioctl, 2, Misdeed::Truncate, true, Failure::ProtocolError},
        {"a bloated share list", Command::Ioctl, 2, Misdeed::Bloat, true, Failure::ProtocolError},
        {"a cut-off read", Command::Read, 3, Misdeed::Truncate, true, Failure::ProtocolError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake::Options options = pc1();
        // Small pieces make the client fetch the reply through many reads. Without them there
        // might be no third read to cut off.
        options.pipeChunk = 100;
        // An empty bind answer stands for a server without the pipe, which the client reports as
        // BadShareName.
        if (!c.pipe) options.bindAnswer.clear();
        options.misdeed = [c](Command command, int nth) {
            return command == c.command && nth == c.nth ? c.misdeed : Misdeed::None;
        };
        const fake::Server server(options);
        const std::unique_ptr<Connection> connection = connectTo(server);
        ASSERT_TRUE(connection);
        const Clock::time_point start = Clock::now();
        const Outcome<Shares> shares = connection->takeShareList(start + 2s, 300ms);
        ASSERT_FALSE(shares.ok());
        EXPECT_EQ(shares.failure(), c.expected) << describe(shares.failure());
        // Below the 2 s deadline: the fault itself has to end the list, not the time limit.
        EXPECT_LT(Clock::now() - start, 2s);
    }
}

// A server whose share list goes on and on, each round 3 MB of long remarks: the list
// ends as a protocol error once its answers pass 16 MiB, long before the rounds run out.
TEST(Smb2ShareList, EndsAShareListThatPassesItsByteCap) {
    // An entry takes 12 bytes, its name 12 + 12, its remark 12 + 2,002 + 2 of padding: 2,052 bytes
    // a share and 3,078,000 for 1,500.
    const std::vector<rpcstubs::Share> shares(1500, rpcstubs::Share{u"SHARE", 0, std::u16string(1000, u'r')});
    // The fake gives this same answer each round, so the handle stays at 7 and the status keeps
    // asking for another request.
    const Bytes stub = rpcstubs::encodeReply(shares, 1'000'000, 7, 234); // "more data", resume at 7
    ASSERT_GT(stub.size(), std::size_t{3'000'000});
    fake::Options options = pc1();
    options.shareListAnswer = rpcstubs::responseFragments(stub);
    const fake::Server server(options);
    const std::unique_ptr<Connection> connection = connectTo(server);
    ASSERT_TRUE(connection);
    // Six rounds carry over 18 MB; 20 s leaves room for the byte cap, not the clock, to end them.
    const Outcome<Shares> listed = connection->takeShareList(Clock::now() + 20s);
    ASSERT_FALSE(listed.ok());
    EXPECT_EQ(listed.failure(), Failure::ProtocolError) << describe(listed.failure());
    // The bind, then one request per round: the sixth round passes 16 MiB.
    EXPECT_EQ(server.record().requests[Command::Ioctl], 1 + 6);
}

} // namespace
