// The SMB2 client against the fake server on loopback: listings, signed sessions,
// credits, trees, listings started ahead, and the server's faults.
#include "FakeSmbServer.h"

#include "platform/posix/smb2/Smb2Client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using fake::Misdeed;
using platform::smb2::Clock;
using platform::smb2::Command;
using platform::smb2::Connection;
using platform::smb2::Credentials;
using platform::smb2::DirectoryEntry;
using platform::smb2::Entries;
using platform::smb2::Failure;
using platform::smb2::Outcome;

// Attribute 0x10 marks a folder. The write times are fixed values, different for folders and
// files, so that tests can compare whole entries and notice a lost time.
DirectoryEntry folder(std::string name) { return {std::move(name), 0x10, 0, 132'000'000'000'000'000}; }
DirectoryEntry file(std::string name, std::uint64_t size) { return {std::move(name), 0x80, size, 133'000'000'000'000'000}; }

// Returns count + 2 entries, the dot entries included. Each file's size is its number, so a size
// attached to the wrong name shows up in a comparison.
Entries numbered(const std::string& stem, int count) {
    Entries entries{folder("."), folder("..")};
    for (int i = 0; i < count; ++i) entries.push_back(file(stem + std::to_string(i) + ".txt", static_cast<std::uint64_t>(i)));
    return entries;
}

// The shares most tests use, keyed by share and then by path, with "" for the top folder and
// backslashes between levels. "big" has 2502 entries, so at 100 a reply it takes 26 of them.
fake::Options office() {
    fake::Options options;
    options.shares["DOCS"][""] = {folder("."),         folder(".."), file("readme.txt", 16),
                                  folder("sub"), file("Годовой отчёт.txt", 35)};
    options.shares["DOCS"]["sub"] = {folder("."), folder(".."), file("inner.txt", 9)};
    options.shares["DOCS"]["sub\\deeper"] = {folder("."), folder("..")};
    options.shares["DOCS"]["big"] = numbered("file", 2500);
    options.shares["PUBLIC"][""] = {folder("."), folder(".."), file("welcome.txt", 20)};
    return options;
}

// The fake's password is set separately in its options; tests that want a signed session copy it
// from here.
Credentials user() { return {"alice", "secret", "OFFICE"}; }

// Connects or marks the test as failed and returns null, so callers check the pointer with
// ASSERT_TRUE before using it. Default credentials mean an anonymous logon.
std::unique_ptr<Connection> connectTo(const fake::Server& server, const Credentials& credentials = {}) {
    Outcome<std::unique_ptr<Connection>> connection =
        Connection::connect("127.0.0.1", server.port(), credentials, Clock::now() + 5s);
    if (!connection.ok()) {
        ADD_FAILURE() << "connect: " << describe(connection.failure());
        return nullptr;
    }
    return std::move(connection.value());
}

// If the listing unexpectedly succeeds, the EXPECT has already failed the test. The value returned
// then only fills the place, even where the caller expects ProtocolError.
Failure failureOf(const Outcome<Entries>& listing) {
    EXPECT_FALSE(listing.ok());
    return listing.ok() ? Failure::ProtocolError : listing.failure();
}

TEST(Smb2Connection, ListsEveryFolderOfEveryDialectOverOneConnection) {
    // These are 2.0.2, 2.1, 3.0, 3.0.2 and 3.1.1.
    for (const std::uint16_t dialect : {0x0202, 0x0210, 0x0300, 0x0302, 0x0311}) {
        SCOPED_TRACE(dialect);
        fake::Options options = office();
        options.dialect = dialect;
        // Declared before the connection and so destroyed after it: the client can still talk to
        // the server while it shuts down.
        const fake::Server server(options);
        const std::unique_ptr<Connection> connection = connectTo(server);
        ASSERT_TRUE(connection);
        EXPECT_EQ(connection->dialect(), dialect);
        EXPECT_FALSE(connection->signing()) << "an anonymous session has no key";
        for (const auto& [share, folders] : options.shares)
            for (const auto& [path, entries] : folders) {
                const Outcome<Entries> listed = connection->list(share, path, Clock::now() + 5s);
                ASSERT_TRUE(listed.ok()) << share << "\\" << path << ": " << describe(listed.failure());
                EXPECT_EQ(listed.value(), entries) << share << "\\" << path;
            }
        const fake::Record record = server.record();
        EXPECT_EQ(record.requests.at(Command::Negotiate), 1);
        EXPECT_GE(record.relatedCompounds, 1) << "CREATE and QUERY_DIRECTORY go together";
        // There are two shares, so two trees are enough however many folders are listed.
        EXPECT_LE(record.mostTrees, 2u);
        // An overrun would be a request sent without a credit from the server to cover it.
        EXPECT_EQ(record.creditOverruns, 0);
    }
}

TEST(Smb2Connection, SignsAndChecksEveryMessageOfAUserSession) {
    for (const std::uint16_t dialect : {0x0202, 0x0210, 0x0300, 0x0302, 0x0311}) {
        SCOPED_TRACE(dialect);
        fake::Options options = office();
        options.dialect = dialect;
        // A password in the options makes the fake check the logon, which in turn gives the
        // session a key to sign with.
        options.password = user().password;
        const fake::Server server(options);
        const std::unique_ptr<Connection> connection = connectTo(server, user());
        ASSERT_TRUE(connection);
        EXPECT_TRUE(connection->signing());
        EXPECT_FALSE(connection->guest());
        const Outcome<Entries> listed = connection->list("DOCS", "sub", Clock::now() + 5s);
        ASSERT_TRUE(listed.ok()) << describe(listed.failure());
        EXPECT_EQ(listed.value(), options.shares["DOCS"]["sub"]);
        // Closing comes before the record is read, or the logoff would not be in it.
        connection->close(Clock::now() + 5s);
        const fake::Record record = server.record();
        EXPECT_TRUE(record.signedSession);
        EXPECT_EQ(record.badSignatures, 0);
        EXPECT_EQ(record.requests.at(Command::Logoff), 1);
        // The condition covers both comparisons before the ?, so just these two dialects expect
        // one validation. In 3.1.1 the pre-authentication hash already ties the keys to the
        // negotiate messages.
        EXPECT_EQ(record.validations, dialect == 0x0300 || dialect == 0x0302 ? 1 : 0)
            << "3.0 and 3.0.2 have the server confirm the negotiate";
    }
}

TEST(Smb2Connection, TellsAWrongPasswordAndAGuestSessionApart) {
    fake::Options options = office();
    options.password = "secret";
    {
        const fake::Server server(options);
        // Calls connect directly, since connectTo would count the expected failure as a failed
        // test.
        const auto connection = Connection::connect("127.0.0.1", server.port(), {"alice", "wrong", ""}, Clock::now() + 5s);
        ASSERT_FALSE(connection.ok());
        EXPECT_EQ(connection.failure(), Failure::LogonFailure);
    }
    options.password.clear(); // the fake then makes every account a guest
    const fake::Server server(options);
    const std::unique_ptr<Connection> guest = connectTo(server, {"guest", "", ""});
    ASSERT_TRUE(guest);
    EXPECT_TRUE(guest->guest());
    // A guest session has no key of the user's, so it goes unsigned, yet it can still list.
    EXPECT_FALSE(guest->signing());
    EXPECT_TRUE(guest->list("PUBLIC", "", Clock::now() + 5s).ok());
}

TEST(Smb2Connection, LeavesWhatTheServerWantsEncryptedToLibsmbclient) {
    fake::Options options = office();
    options.encryptSession = true;
    {
        const fake::Server server(options);
        const auto connection = Connection::connect("127.0.0.1", server.port(), Credentials{}, Clock::now() + 5s);
        ASSERT_FALSE(connection.ok());
        // FallBack is an outcome of its own, so a caller can tell "use the other client" from a
        // server that is down or refuses the logon.
        EXPECT_EQ(connection.failure(), Failure::FallBack);
    }
    options.encryptSession = false;
    // Now the session itself is plain and one share asks for encryption, so the connect succeeds
    // and the refusal comes with the listing.
    options.encryptedShares = {"PUBLIC"};
    const fake::Server server(options);
    const std::unique_ptr<Connection> connection = connectTo(server);
    ASSERT_TRUE(connection);
    EXPECT_EQ(failureOf(connection->list("PUBLIC", "", Clock::now() + 5s)), Failure::FallBack);
    EXPECT_TRUE(connection->list("DOCS", "sub", Clock::now() + 5s).ok()) << "other shares are ours to list";
    connection->close(Clock::now() + 5s);
    // Both shares were connected to, but only the tree of DOCS is disconnected.
    EXPECT_EQ(server.record().requests.at(Command::TreeDisconnect), 1)
        << "nothing goes to a tree that wants encryption, not even its disconnect";
}

TEST(Smb2Connection, ReadsALongFolderOverSeveralReplies) {
    fake::Options options = office();
    options.entriesPerReply = 100;
    const fake::Server server(options);
    const std::unique_ptr<Connection> connection = connectTo(server);
    ASSERT_TRUE(connection);
    // The separators around the path are extra; the result must be the same as for "big".
    const Outcome<Entries> listed = connection->list("DOCS", "\\big\\", Clock::now() + 5s);
    ASSERT_TRUE(listed.ok()) << describe(listed.failure());
    EXPECT_EQ(listed.value(), options.shares["DOCS"]["big"]);
    // 2502 entries at 100 a reply cannot take fewer than 26 queries.
    EXPECT_GE(server.record().requests.at(Command::QueryDirectory), 26);
}

TEST(Smb2Connection, HandsOverALongFolderReplyByReplyAndStopsAskingWhenGivenUp) {
    fake::Options options = office();
    options.entriesPerReply = 100;
    const fake::Server server(options);
    const std::unique_ptr<Connection> connection = connectTo(server);
    ASSERT_TRUE(connection);
    // start returns an id at once, and takeSome then hands out what has arrived for it. The
    // deadline bounds the whole wait, the 2 seconds bound silence, and done is set with the last
    // part.
    const Connection::ListingId id = connection->start("DOCS", "big");
    Entries all;
    std::size_t parts = 0;
    std::size_t first = 0;
    for (bool done = false; !done;) {
        Outcome<Entries> part = connection->takeSome(id, Clock::now() + 5s, 2s, done);
        ASSERT_TRUE(part.ok()) << describe(part.failure());
        // Counts each part and keeps the size of the first, which is checked below against the
        // whole.
        if (parts++ == 0) first = part.value().size();
        all.insert(all.end(), part.value().begin(), part.value().end());
    }
    EXPECT_EQ(all, options.shares["DOCS"]["big"]);
    EXPECT_GT(parts, 10u);
    EXPECT_LT(first, 500u) << "the first part comes before the folder is in";

    // Queries are counted from here, so the full listing above does not weigh in.
    const int queriesBefore = server.record().requests.at(Command::QueryDirectory);
    const Connection::ListingId given = connection->start("DOCS", "big");
    bool done = false;
    ASSERT_TRUE(connection->takeSome(given, Clock::now() + 5s, 2s, done).ok());
    // The listing must still be under way, or giving it up would prove nothing.
    ASSERT_FALSE(done);
    connection->discard(given);
    // This listing takes round trips on the same connection, so replies still due for the
    // discarded folder arrive meanwhile and must not upset it.
    EXPECT_TRUE(connection->list("DOCS", "sub", Clock::now() + 5s).ok());
    // Reading the folder to its end would take 26 queries; a few may already be on their way when
    // it is given up.
    EXPECT_LT(server.record().requests.at(Command::QueryDirectory) - queriesBefore, 10)
        << "a folder given up is asked for no more entries";
}

TEST(Smb2Connection, MapsTheServersRefusalsAndRefusesBadNamesItself) {
    const fake::Server server(office());
    const std::unique_ptr<Connection> connection = connectTo(server);
    ASSERT_TRUE(connection);
    const auto deadline = Clock::now() + 5s;
    // An unknown share fails at the tree connect, so no CREATE is sent for it.
    EXPECT_EQ(failureOf(connection->list("NOPE", "", deadline)), Failure::BadShareName);
    EXPECT_EQ(failureOf(connection->list("DOCS", "missing", deadline)), Failure::NotFound);
    // The path would lead back to an existing folder, but ".." is refused as a name and not
    // resolved.
    EXPECT_EQ(failureOf(connection->list("DOCS", "sub\\..\\sub", deadline)), Failure::NotFound);
    // An empty name between two separators is refused, although "sub\deeper" exists.
    EXPECT_EQ(failureOf(connection->list("DOCS", "sub\\\\deeper", deadline)), Failure::NotFound);
    // C0 80 is an overlong form of NUL and not valid UTF-8, so it cannot be turned into the UTF-16
    // that goes on the wire.
    EXPECT_EQ(failureOf(connection->list("DOCS", "bad\xC0\x80utf8", deadline)), Failure::NotFound);
    EXPECT_EQ(failureOf(connection->list("A/B", "", deadline)), Failure::BadShareName);
    EXPECT_EQ(failureOf(connection->list("", "", deadline)), Failure::BadShareName);
    EXPECT_TRUE(connection->usable()) << "a refused folder leaves the connection as it was";
    EXPECT_TRUE(connection->list("DOCS", "sub\\deeper", deadline).ok());
    // The two are "missing", which the server itself refuses, and "sub\deeper", which it lists.
    // The count is looked up first because at throws for a command that was not seen.
    EXPECT_EQ(server.record().requests.count(Command::Create) ? server.record().requests.at(Command::Create) : 0, 2)
        << "names refused here never reach the server";
}

TEST(Smb2Connection, TakesListingsStartedAheadInAnyOrder) {
    fake::Options options = office();
    options.creditsGranted = 1; // one request at a time: the client must wait for credits
    options.entriesPerReply = 300;
    const fake::Server server(options);
    const std::unique_ptr<Connection> connection = connectTo(server);
    ASSERT_TRUE(connection);
    const std::vector<std::pair<std::string, std::string>> folders = {
        {"DOCS", ""}, {"DOCS", "sub"}, {"DOCS", "big"}, {"DOCS", "sub\\deeper"}, {"PUBLIC", ""}};
    std::vector<Connection::ListingId> ids;
    ids.reserve(folders.size());
    // All five are started before any is taken. With one credit at a time most of them must queue
    // in the client.
    for (const auto& [share, path] : folders) ids.push_back(connection->start(share, path));
    EXPECT_EQ(connection->listingsUnderWay(), folders.size());
    // A second listing of a folder already under way, dropped at once: it must not take the first
    // one's entries with it.
    const Connection::ListingId dropped = connection->start("DOCS", "big");
    connection->discard(dropped);
    // Takes them last to first. The decrement sits in the condition, so the unsigned index runs
    // from 4 to 0 without wrapping.
    for (std::size_t i = folders.size(); i-- > 0;) {
        const Outcome<Entries> listed = connection->take(ids[i], Clock::now() + 5s);
        ASSERT_TRUE(listed.ok()) << folders[i].second << ": " << describe(listed.failure());
        EXPECT_EQ(listed.value(), options.shares[folders[i].first][folders[i].second]);
    }
    // An id is used up once its listing has been taken, and using it again is a caller's error,
    // not a failure of the connection.
    EXPECT_THROW(connection->take(ids[0], Clock::now() + 1s), std::invalid_argument) << "taken once only";
    EXPECT_LE(connection->trees(), 2u);
    EXPECT_EQ(server.record().creditOverruns, 0);
}

TEST(Smb2Connection, HoldsATreeWhileItsShareIsListedAndFewAtAnyTime) {
    fake::Options options;
    // Share Si has i % 5 files, so neighbouring shares differ in length and a mixed-up listing is
    // noticed.
    for (int i = 0; i < 60; ++i) options.shares["S" + std::to_string(i)][""] = numbered("f", i % 5);
    const fake::Server server(options);
    const std::unique_ptr<Connection> connection = connectTo(server);
    ASSERT_TRUE(connection);
    // Twice through, each share's top folder read ahead of the one before it.
    for (int round = 0; round < 2; ++round) {
        Connection::ListingId previous = connection->start("S0", "");
        for (int i = 1; i <= 60; ++i) {
            // Starts share i before taking share i - 1, so two listings overlap at each step. On
            // the last step there is nothing left to start, and the 0 is not used as an id.
            const Connection::ListingId next = i < 60 ? connection->start("S" + std::to_string(i), "") : 0;
            const Outcome<Entries> listed = connection->take(previous, Clock::now() + 5s);
            ASSERT_TRUE(listed.ok()) << i << ": " << describe(listed.failure());
            // The listing taken is that of share i - 1, which has (i - 1) % 5 files and the two
            // dot entries.
            EXPECT_EQ(listed.value().size(), 2u + (i - 1) % 5);
            EXPECT_LE(connection->trees(), 4u);
            previous = next;
        }
    }
    connection->close(Clock::now() + 5s);
    const fake::Record record = server.record();
    // 60 shares twice over: a tree has been let go by the time its share comes round again, so the
    // second round connects anew.
    EXPECT_EQ(record.requests.at(Command::TreeConnect), 120);
    EXPECT_EQ(record.requests.at(Command::TreeDisconnect), 120) << "every tree let go, the last at close";
    EXPECT_LE(record.mostTrees, 4u);
    EXPECT_EQ(record.requests.at(Command::Logoff), 1);
}

// A fault at the `nth` request of `command`; everything else answered.
fake::Options faulty(Command command, int nth, Misdeed misdeed, fake::Options options = office()) {
    // Requests are counted per command and from 1, so nth = 1 hits the first. The lambda copies
    // the values it captures, because the server calls it long after this function has returned.
    options.misdeed = [=](Command c, int n) { return c == command && n == nth ? misdeed : Misdeed::None; };
    return options;
}

// One row: the first request of the command meets the misdeed, and connect must end with the
// expected failure.
struct ConnectFault {
    const char* name;
    Command command;
    Misdeed misdeed;
    Failure expected;
};

TEST(Smb2Connection, FailsAConnectThatMeetsAFaultWithinItsDeadline) {
    // The moment matters as much as the fault: a hang-up at the negotiate means the server may not
    // speak SMB2 and leads to FallBack, while the same hang-up in the logon is Refused.
    const ConnectFault cases[] = {
        {"silence after connect", Command::Negotiate, Misdeed::Silence, Failure::NoAnswer},
        {"silence in the logon", Command::SessionSetup, Misdeed::Silence, Failure::NoAnswer},
        {"hang-up at negotiate (SMB1-only servers do)", Command::Negotiate, Misdeed::HangUp, Failure::FallBack},
        {"an SMB1 answer", Command::Negotiate, Misdeed::Smb1, Failure::FallBack},
        {"an encrypted answer", Command::SessionSetup, Misdeed::Encrypted, Failure::FallBack},
        {"hang-up in the logon", Command::SessionSetup, Misdeed::HangUp, Failure::Refused},
        {"a truncated negotiate reply", Command::Negotiate, Misdeed::Truncate, Failure::ProtocolError},
        {"a bloated frame", Command::SessionSetup, Misdeed::Bloat, Failure::ProtocolError},
        {"no credits to log on with", Command::Negotiate, Misdeed::NoCredits, Failure::ProtocolError},
    };
    for (const ConnectFault& fault : cases) {
        SCOPED_TRACE(fault.name);
        const fake::Server server(faulty(fault.command, 1, fault.misdeed));
        const Clock::time_point start = Clock::now();
        // The short deadline is what ends the silent cases; the other faults are noticed as soon
        // as they arrive.
        const auto connection = Connection::connect("127.0.0.1", server.port(), Credentials{}, start + 300ms);
        const auto spent = Clock::now() - start;
        ASSERT_FALSE(connection.ok());
        EXPECT_EQ(connection.failure(), fault.expected) << describe(connection.failure());
        EXPECT_LT(spent, 2s);
        if (fault.expected == Failure::NoAnswer) {
            // Silence must be waited out, not given up on early. 250 of the 300 ms leaves room for
            // the clock's inaccuracy.
            EXPECT_GE(spent, 250ms);
        }
    }
}

// connectionLives says whether the connection is still usable after the failed listing, and
// signedSession whether both sides use the password.
struct ListingFault {
    const char* name;
    Command command;
    int nth;
    Misdeed misdeed;
    Failure expected;
    bool connectionLives;
    bool signedSession;
};

TEST(Smb2Connection, FailsAListingThatMeetsAFaultAndNeverDeliversItsData) {
    // The same truncated directory reply ends differently by session. Unsigned, it spoils just its
    // own listing; signed, its signature no longer fits, and after that nothing on the connection
    // can be relied on.
    const ListingFault cases[] = {
        {"silence mid-listing", Command::QueryDirectory, 2, Misdeed::Silence, Failure::NoAnswer, false, false},
        {"hang-up at the tree connect", Command::TreeConnect, 1, Misdeed::HangUp, Failure::Refused, false, false},
        {"a truncated directory reply", Command::QueryDirectory, 1, Misdeed::Truncate, Failure::ProtocolError, true, false},
        {"a bloated directory reply", Command::QueryDirectory, 2, Misdeed::Bloat, Failure::ProtocolError, false, false},
        {"a truncated signed reply", Command::QueryDirectory, 1, Misdeed::Truncate, Failure::ProtocolError, false, true},
        {"a bad signature on the tree connect", Command::TreeConnect, 1, Misdeed::BadSignature, Failure::ProtocolError, false, true},
        {"a bad signature on directory data", Command::QueryDirectory, 1, Misdeed::BadSignature, Failure::ProtocolError, false, true},
        {"an unsigned reply", Command::Create, 1, Misdeed::Unsigned, Failure::ProtocolError, false, true},
    };
    for (const ListingFault& fault : cases) {
        SCOPED_TRACE(fault.name);
        fake::Options options = faulty(fault.command, fault.nth, fault.misdeed);
        if (fault.signedSession) options.password = user().password;
        // Splits "big" over many replies, so that a fault at the second query falls in the middle
        // of a listing.
        options.entriesPerReply = 100;
        const fake::Server server(options);
        const std::unique_ptr<Connection> connection = connectTo(server, fault.signedSession ? user() : Credentials{});
        ASSERT_TRUE(connection);
        const Clock::time_point start = Clock::now();
        // The failure replaces the entries that came before it: a caller gets no partial folder.
        EXPECT_EQ(failureOf(connection->list("DOCS", "big", start + 300ms)), fault.expected);
        EXPECT_LT(Clock::now() - start, 2s);
        EXPECT_EQ(connection->usable(), fault.connectionLives);
        if (!fault.connectionLives) {
            // The later listing has a fresh deadline, so the old failure must be remembered and
            // not come from time running out.
            EXPECT_EQ(failureOf(connection->list("DOCS", "sub", Clock::now() + 1s)), fault.expected)
                << "a broken connection fails every later listing the same way";
        }
    }
}

// A slow, lossy link stretches one large reply over longer than the silence window; a
// server that stops halfway through a reply has gone all the same.
TEST(Smb2Connection, CountsSilenceFromTheLastBytesHeard) {
    struct Case {
        const char* name;
        Command command;
        Misdeed misdeed;
        bool listed;
    };
    // Trickle and Stall both leave a reply unfinished for a while, but bytes keep coming in the
    // first and stop for good in the second.
    for (const Case& c : {Case{"a reply that trickles in", Command::QueryDirectory, Misdeed::Trickle, true},
                          Case{"a reply that stops halfway", Command::QueryDirectory, Misdeed::Stall, false},
                          Case{"a logon that stops halfway", Command::SessionSetup, Misdeed::Stall, false}}) {
        SCOPED_TRACE(c.name);
        fake::Options options = faulty(c.command, 1, c.misdeed);
        const fake::Server server(options);
        const Clock::time_point start = Clock::now();
        Outcome<std::unique_ptr<Connection>> connection =
            Connection::connect("127.0.0.1", server.port(), Credentials{}, start + 30s, 300ms);
        // Folds both steps into one outcome: if the connect failed, its failure stands for the
        // listing, so the checks below serve the logon row too.
        const Outcome<Entries> listed =
            connection.ok() ? connection.value()->take(connection.value()->start("DOCS", "sub"), start + 30s, 300ms)
                            : Outcome<Entries>(connection.failure());
        EXPECT_EQ(listed.ok(), c.listed) << (listed.ok() ? "listed" : describe(listed.failure()));
        if (listed.ok()) {
            EXPECT_EQ(listed.value(), options.shares["DOCS"]["sub"]);
        } else {
            EXPECT_EQ(listed.failure(), Failure::NoAnswer);
        }
        // Half the deadline, so a client that waited for the deadline would fail here.
        EXPECT_LT(Clock::now() - start, 15s) << "silence, not the deadline, ends a stalled reply";
    }
}

// Folders read ahead from a server that streams long names fill no more of the client's
// memory than reads ahead may hold; each folder still lists whole at its turn.
TEST(Smb2Connection, ReadsAheadOnlyAsFarAsTheClientMayHold) {
    fake::Options options = office();
    constexpr int kFolders = 9;
    const auto longNames = [](int folder) {
        // The int parameter hides the function of the same name, hence the ::.
        Entries entries{::folder("."), ::folder("..")};
        // A name has up to 246 units, 492 bytes on the wire. With the 104 fixed bytes and the
        // padding a record takes about 600, and 12,000 of them about 7 MiB. The folder's number
        // starts each name, so entries that land in the wrong folder are noticed.
        for (int i = 0; i < 12'000; ++i)
            entries.push_back(file(std::to_string(folder) + std::string(240, 'n') + std::to_string(i), 1));
        return entries;
    };
    for (int f = 0; f < kFolders; ++f) options.shares["DOCS"]["long" + std::to_string(f)] = longNames(f);
    const fake::Server server(options);
    const std::unique_ptr<Connection> connection = connectTo(server);
    ASSERT_TRUE(connection);
    std::vector<Connection::ListingId> ids;
    // All nine are under way before the first is taken, which gives the client the chance to read
    // too far ahead.
    for (int f = 0; f < kFolders; ++f) ids.push_back(connection->start("DOCS", "long" + std::to_string(f)));
    std::size_t mostHeld = 0;
    // The last first: the others are the reads ahead, about 7 MiB each.
    for (int f = kFolders - 1; f >= 0; --f) {
        Entries all;
        for (bool done = false; !done;) {
            Outcome<Entries> part = connection->takeSome(ids[static_cast<std::size_t>(f)], Clock::now() + 20s, 5s, done);
            ASSERT_TRUE(part.ok()) << describe(part.failure());
            all.insert(all.end(), part.value().begin(), part.value().end());
            // Sampled after each part, while the other folders wait with whatever has been read of
            // them.
            mostHeld = std::max(mostHeld, connection->heldBytes());
        }
        EXPECT_EQ(all, options.shares["DOCS"]["long" + std::to_string(f)]) << f;
    }
    // 40 MiB. The eight folders waiting behind the first would come to about 56 MiB if they were
    // read to the end.
    EXPECT_LE(mostHeld, std::size_t{40} << 20);
    // Once the last folder is handed over nothing may still be counted; a leftover would shrink
    // the room for later reads ahead.
    EXPECT_EQ(connection->heldBytes(), 0u);
}

TEST(Smb2Connection, WaitsOutInterimRepliesToTheRealOnes) {
    fake::Options options = office();
    options.password = user().password;
    options.misdeed = [](Command c, int) {
        // Both requests of a listing get an interim reply first. Taking it for the answer would
        // fail the listing or lose its entries.
        return c == Command::Create || c == Command::QueryDirectory ? Misdeed::Pending : Misdeed::None;
    };
    const fake::Server server(options);
    const std::unique_ptr<Connection> connection = connectTo(server, user());
    ASSERT_TRUE(connection);
    const Outcome<Entries> listed = connection->list("DOCS", "sub", Clock::now() + 5s);
    ASSERT_TRUE(listed.ok()) << describe(listed.failure());
    EXPECT_EQ(listed.value(), options.shares["DOCS"]["sub"]);
}

TEST(Smb2Connection, EndsAtOnceWhenTheServerStopsGrantingCredits) {
    fake::Options options = office();
    // 2502 entries at 10 a reply need 251 queries, more than the credits left over from the logon
    // can pay for.
    options.entriesPerReply = 10;
    // The logon still grants credits, so the connection comes up and the shortage begins with the
    // listing.
    options.misdeed = [](Command c, int) {
        return c == Command::Negotiate || c == Command::SessionSetup ? Misdeed::None : Misdeed::NoCredits;
    };
    const fake::Server server(options);
    const std::unique_ptr<Connection> connection = connectTo(server);
    ASSERT_TRUE(connection);
    const Clock::time_point start = Clock::now();
    // ProtocolError, not NoAnswer: the server does answer, but leaves the client unable to send
    // anything more.
    EXPECT_EQ(failureOf(connection->list("DOCS", "big", start + 5s)), Failure::ProtocolError);
    EXPECT_LT(Clock::now() - start, 2s) << "starved: no waiting for credits that never come";
    EXPECT_EQ(server.record().creditOverruns, 0);
}

} // namespace

namespace {

// `count` files whose names take the longest SMB allows, `tail` units of each the
// file's number.
Entries longNames(int count, std::size_t tail = 6) {
    Entries entries{folder("."), folder("..")};
    for (int i = 0; i < count; ++i) {
        std::string number = std::to_string(i);
        // Pads the number with zeros to tail digits, so each name has exactly 255 units: for 42,
        // 249 times 'n' and then 000042. The number must not have more digits than tail, or the
        // subtraction wraps; the default of 6 is enough for a million files.
        number.insert(0, tail - number.size(), '0');
        entries.push_back(file(std::string(255 - tail, 'n') + number, 0));
    }
    return entries;
}

} // namespace

// A server that streams long names: the listing ends as a protocol error once its
// records pass 32 MiB (some 54,000 names of 255 units), and a folder below that is
// listed whole. So is a single name longer than SMB allows.
TEST(Smb2Connection, EndsAListingOfLongNamesAtItsByteCap) {
    // A record here takes 104 + 510 = 614 bytes, padded to 616. 50,000 of them make 30.8 million
    // bytes, below the cap of 33,554,432, and 56,000 make 34.5 million, above it.
    const struct {
        const char* what;
        Entries entries;
        bool listed;
    } cases[] = {
        {"50,000 names of 255 units", longNames(50'000), true},
        {"56,000 names of 255 units", longNames(56'000), false},
        {"one name of 256 units", {folder("."), folder(".."), file(std::string(256, 'n'), 0)}, false},
    };
    for (const auto& c : cases) {
        fake::Options options;
        options.shares["DOCS"]["long"] = c.entries;
        const fake::Server server(options);
        const std::unique_ptr<Connection> connection = connectTo(server);
        ASSERT_TRUE(connection);
        // A generous deadline, because some 30 MB pass through the fake, and running out of time
        // would look like a different failure.
        const Outcome<Entries> listed = connection->list("DOCS", "long", Clock::now() + 20s);
        if (c.listed) {
            ASSERT_TRUE(listed.ok()) << c.what << ": " << describe(listed.failure());
            EXPECT_EQ(listed.value().size(), c.entries.size()) << c.what;
        } else {
            // The entries read before the cap are not handed over as if they were the whole
            // folder.
            EXPECT_EQ(failureOf(listed), Failure::ProtocolError) << c.what;
        }
    }
}

namespace {

// One row: the server speaks the dialect, and the nth request of the command meets the misdeed.
// For SESSION_SETUP the second request is the one whose reply ends the logon.
struct LogonAttack {
    const char* name;
    std::uint16_t dialect;
    Command command;
    int nth;
    Misdeed misdeed;
    // Sets both sides at once: the password the fake demands and the credentials the client sends.
    bool password;
    // What the user gets: the connection's failure, or a session of this dialect.
    std::optional<Failure> expected;
    // Read only when no failure is expected, so the failing rows leave it at 0.
    std::uint16_t dialectGot = 0;
};

} // namespace

// Someone on the way, or the server itself, makes the logon say less than it was: each
// row an attack and what comes of it. With a password, nothing but a session signed with
// its key is accepted; without one there is no key to protect and nothing to find out.
TEST(Smb2Connection, AcceptsNoLogonItCannotVerifyAfterAPasswordWent) {
    // Stripping 3.1.1 from the offer leads to 3.0.2, where the signed validation then shows that
    // the offer was changed. Refusing to validate counts as tampering too, whereas a signed "not
    // supported" proves by its signature that it comes from a server that holds the key.
    const LogonAttack attacks[] = {
        {"guest flag on an unsigned final reply", 0x0311, Command::SessionSetup, 2, Misdeed::Guest, true,
         Failure::ProtocolError},
        {"guest flag on an unsigned final reply, 2.1", 0x0210, Command::SessionSetup, 2, Misdeed::Guest, true,
         Failure::ProtocolError},
        {"a tampered signature on the final reply, 2.0.2", 0x0202, Command::SessionSetup, 2, Misdeed::BadSignature,
         true, Failure::ProtocolError},
        {"a tampered signature on the final reply, 3.0", 0x0300, Command::SessionSetup, 2, Misdeed::BadSignature,
         true, Failure::ProtocolError},
        {"a tampered signature on the final reply, 3.1.1", 0x0311, Command::SessionSetup, 2, Misdeed::BadSignature,
         true, Failure::ProtocolError},
        {"an unsigned final reply, 2.1", 0x0210, Command::SessionSetup, 2, Misdeed::Unsigned, true,
         Failure::ProtocolError},
        {"3.1.1 stripped from the offer: 3.0.2, which the validation exposes", 0x0311, Command::Negotiate, 1,
         Misdeed::StripDialect, true, Failure::ProtocolError},
        {"3.0.2 stripped from the offer: 3.0, which the validation exposes", 0x0302, Command::Negotiate, 1,
         Misdeed::StripDialect, true, Failure::ProtocolError},
        {"3.1.1 stripped from a guest logon: nothing to sign, 3.0.2 it is", 0x0311, Command::Negotiate, 1,
         Misdeed::StripDialect, false, std::nullopt, 0x0302},
        {"a validation refused with access denied", 0x0300, Command::Ioctl, 1, Misdeed::AccessDenied, true,
         Failure::ProtocolError},
        {"a validation answered unsigned", 0x0302, Command::Ioctl, 1, Misdeed::Unsigned, true,
         Failure::ProtocolError},
        {"a validation with a tampered signature", 0x0300, Command::Ioctl, 1, Misdeed::BadSignature, true,
         Failure::ProtocolError},
        {"a server that does not know the validation says so, signed", 0x0302, Command::Ioctl, 1,
         Misdeed::NotSupported, true, std::nullopt, 0x0302},
        {"a guest answer to a guest logon by name", 0x0210, Command::SessionSetup, 2, Misdeed::Guest, false,
         std::nullopt, 0x0210},
    };
    for (const LogonAttack& attack : attacks) {
        SCOPED_TRACE(attack.name);
        fake::Options options = faulty(attack.command, attack.nth, attack.misdeed);
        options.dialect = attack.dialect;
        // Without a password the fake makes every logon a guest's.
        if (attack.password) options.password = user().password;
        const fake::Server server(options);
        const Clock::time_point start = Clock::now();
        auto connection = Connection::connect("127.0.0.1", server.port(),
                                              attack.password ? user() : Credentials{"guest", "", ""}, start + 2s);
        // Well under the deadline of 2 seconds: an attack must be recognised from the reply, not
        // end in a timeout.
        EXPECT_LT(Clock::now() - start, 1s);
        if (attack.expected) {
            ASSERT_FALSE(connection.ok());
            EXPECT_EQ(connection.failure(), *attack.expected) << describe(connection.failure());
            continue;
        }
        ASSERT_TRUE(connection.ok()) << describe(connection.failure());
        // For the stripped guest logon this is 3.0.2 and not the 3.1.1 the server could speak: the
        // lower dialect is accepted there.
        EXPECT_EQ(connection.value()->dialect(), attack.dialectGot);
        // A session that was let through is signed exactly when a password went out.
        EXPECT_EQ(connection.value()->signing(), attack.password);
        // The session must also work, not merely have been opened.
        EXPECT_TRUE(connection.value()->list("DOCS", "sub", Clock::now() + 2s).ok());
    }
}
