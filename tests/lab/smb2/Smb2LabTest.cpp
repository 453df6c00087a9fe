// Our SMB2 client against real Samba servers. Smb2Lab: the lab's servers (run through
// tools/lab/lab exec): every folder of every disk share, anonymous and as a guest, over
// one connection per server. Smb2Servers: our own servers (run through
// tests/lab/smb2/servers run): a signed user session of every dialect, the cases that
// fall back to libsmbclient, and a server with 2,000 shares.
#include "platform/posix/smb/SmbAnswerProbe.h"
#include "platform/posix/smb2/Smb2Client.h"
#include "tests/lab/LabConnections.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstdlib>
#include <deque>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace std::chrono_literals;
using platform::smb2::Clock;
using platform::smb2::Connection;
using platform::smb2::Credentials;
using platform::smb2::DirectoryEntry;
using platform::smb2::Entries;
using platform::smb2::Failure;
using platform::smb2::Outcome;

// Compares what the client lists with tab-separated tables read at run time from VARNOLET_LAB_DIR,
// so the expected names, kinds and sizes come from data. walk() drives a Connection through
// start() and take(), and the items it collects must equal the set that described() builds for the
// share. connect() and takeOverAfterProbe() record a failure themselves and return null, so a
// caller asserts the pointer before using it. Each fixture skips its tests when the environment
// variable its SetUp looks for is absent.
std::vector<std::vector<std::string>> table(const std::string& name) {
    std::ifstream in(std::string(VARNOLET_LAB_DIR) + "/" + name);
    std::vector<std::vector<std::string>> rows;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        std::istringstream split(line);
        // An empty field between two tabs is kept, but one at the end of a line is lost: "a\t\tb"
        // gives three fields, "a\t" only one.
        for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
        rows.push_back(fields);
    }
    return rows;
}

// One entry of a share: kind, attributes and size as tools/lab/files.tsv describes them.
using Item = std::tuple<std::string, std::string, std::string, std::uint64_t>; // path, kind, attributes, size

// Builds the same tuples as walk(), so the two sets are equal only if path, kind, attributes and
// size all agree. Paths are relative to the share and use '/'.
std::set<Item> described(const std::string& share) {
    std::set<Item> items;
    for (const auto& row : table("files.tsv")) {
        if (row.at(0) != share) continue;
        // A file's expected size follows from its place: the lengths of the share's name and of
        // the path, plus one for each. readme.txt at the top of DOCS gives 4 + 1 + 10 + 1 = 16.
        // Folders count as 0, as in walk(), whatever size the server reports for them.
        const std::uint64_t size = row[1] == "file" ? share.size() + 1 + row[3].size() + 1 : 0;
        items.insert({row[3], row[1], row[2], size});
    }
    return items;
}

// Gives one letter per entry, as the table has it, and hidden wins over read-only: 0x03 gives "H",
// 0x01 gives "R", 0x20 gives "-".
std::string attributes(const DirectoryEntry& entry) {
    if (entry.attributes & 0x02) return "H";
    if (entry.attributes & 0x01) return "R";
    return "-";
}

// Reads every folder of `share`, each folder's subfolders started as soon as it is read
// and taken in order. Counts the folders and checks each holds "." and "..".
struct Walk {
    // Without "." and "..", which are only counted.
    std::set<Item> items;
    // Includes the share's top folder, so a share without subfolders gives 1.
    int folders = 0;
    int withoutDots = 0;
    // Set when a listing failed. The other members then cover only the folders read before it, so
    // check this first.
    std::optional<Failure> failure;
};

// Goes breadth first from the top folder and returns at the first listing that fails, without
// taking those still pending.
Walk walk(Connection& connection, const std::string& share) {
    Walk result;
    // The path of each folder, with '/', beside the id of its listing, which is already started
    // when it enters the queue.
    std::deque<std::pair<std::string, Connection::ListingId>> pending;
    pending.emplace_back("", connection.start(share, ""));
    while (!pending.empty()) {
        // A copy, not a reference: pop_front() destroys the element, and path is still needed
        // below to name the entries.
        const auto [path, id] = pending.front();
        pending.pop_front();
        // The deadline is set anew for each folder, so a large share may take longer than 10 s in
        // all.
        const Outcome<Entries> listed = connection.take(id, Clock::now() + 10s);
        if (!listed.ok()) {
            result.failure = listed.failure();
            return result;
        }
        ++result.folders;
        int dots = 0;
        for (const DirectoryEntry& entry : listed.value()) {
            if (entry.name == "." || entry.name == "..") {
                ++dots;
                continue;
            }
            // The top folder's path is empty and must not leave a leading '/': "2004" stays
            // "2004", and "Q1" inside it becomes "2004/Q1".
            const std::string inside = path.empty() ? entry.name : path + "/" + entry.name;
            // 0x10 is the directory bit of the file attributes.
            const bool folder = entry.attributes & 0x10;
            result.items.insert({inside, folder ? "dir" : "file", attributes(entry), folder ? 0 : entry.size});
            if (folder) {
                // The client is given backslashes, while the items keep '/' to match the table:
                // "2004/Q1" is requested as "2004\Q1".
                std::string windowsPath = inside;
                std::replace(windowsPath.begin(), windowsPath.end(), '/', '\\');
                // Started without waiting for its turn in the queue, so several listings can be
                // under way on the connection at once.
                pending.emplace_back(inside, connection.start(share, windowsPath));
            }
        }
        if (dots != 2) ++result.withoutDots;
    }
    return result;
}

std::unique_ptr<Connection> connect(const std::string& address, std::uint16_t port, const Credentials& credentials) {
    Outcome<std::unique_ptr<Connection>> connection = Connection::connect(address, port, credentials, Clock::now() + 5s);
    // ASSERT_ macros need a function that returns void, so the failure is recorded here and null
    // tells the caller to stop.
    if (!connection.ok()) {
        ADD_FAILURE() << address << ":" << port << ": " << describe(connection.failure());
        return nullptr;
    }
    return std::move(connection.value());
}

// A listing that succeeds reads as ProtocolError, which no test here expects, so an unexpected
// success fails the comparison.
Failure failureOf(const Outcome<Entries>& listing) { return listing.ok() ? Failure::ProtocolError : listing.failure(); }

// --- the lab's servers ---

struct Smb2Lab : testing::Test {
    // A skip in SetUp keeps the test body from running. Only the variable's presence counts; its
    // value is not read here.
    void SetUp() override {
        if (!std::getenv("VNLAB_SMB_CONF")) GTEST_SKIP() << "not run through tools/lab/lab exec";
    }

    // The servers of the office network, the one the tests' client is on.
    static std::vector<std::pair<std::string, std::string>> servers() { // name, address
        // Columns used: 0 name, 2 address, 4 role, 6 network. The network is looked at only once
        // the role matches, and at() throws on a row too short for it, which fails the test.
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& row : table("hosts.tsv"))
            if ((row.at(4) == "master" || row.at(4) == "member") && row.at(6) == "office") out.emplace_back(row[0], row[2]);
        return out;
    }
    // Takes the first host with the role, and gives an empty string if there is none.
    static std::string addressOf(const std::string& role) {
        for (const auto& row : table("hosts.tsv"))
            if (row.at(4) == role) return row[2];
        return {};
    }
    static std::vector<std::string> diskShares() {
        std::vector<std::string> out;
        for (const auto& row : table("shares.tsv"))
            if (row.at(1) == "Disk") out.push_back(row[0]);
        return out;
    }
};

// The connection the answer probe kept, taken over: Samba waits there for the NEGOTIATE.
std::unique_ptr<Connection> takeOverAfterProbe(const std::string& address, const Credentials& credentials) {
    in_addr host{};
    ::inet_pton(AF_INET, address.c_str(), &host);
    platform::SmbProbe probe = platform::probeSmbServer(host, {1500ms, 3000ms});
    EXPECT_EQ(probe.answer, platform::SmbAnswer::Answers);
    if (!probe.connection) {
        ADD_FAILURE() << address << ": the probe kept no connection";
        return nullptr;
    }
    // Taken before the client starts: the connection the probe kept must be the only one, so
    // neither the probe nor an earlier round has left another open.
    EXPECT_EQ(lab::establishedWith(445, false), 1);
    // Ownership of the connection passes to the client here, so probe.connection must not be used
    // afterwards.
    Outcome<std::unique_ptr<Connection>> connection =
        Connection::takeOver(std::move(probe.connection), address, credentials, Clock::now() + 5s);
    if (!connection.ok()) {
        ADD_FAILURE() << address << ": " << describe(connection.failure());
        return nullptr;
    }
    return std::move(connection.value());
}

TEST_F(Smb2Lab, ListsEveryFolderOfEveryDiskShareOverOneConnectionPerServer) {
    for (const auto& [name, address] : servers()) {
        // An empty user name stands for an anonymous session. With the two ways of connecting
        // below, each server gets four rounds.
        for (const Credentials& credentials : {Credentials{}, Credentials{"guest", "", ""}}) {
            for (const bool probed : {false, true}) {
                SCOPED_TRACE(name + (credentials.user.empty() ? " anonymous" : " as a guest") +
                             (probed ? ", on the probe's connection" : ""));
                const Clock::time_point start = Clock::now();
                const std::unique_ptr<Connection> connection =
                    probed ? takeOverAfterProbe(address, credentials) : connect(address, 445, credentials);
                // Ends the whole test, not just this round, so later servers are not tried; the
                // trace names the round that failed.
                ASSERT_TRUE(connection);
                EXPECT_EQ(connection->dialect(), 0x0311);
                // Only the round that gives a user name is expected to be a guest session; an
                // anonymous one is not.
                EXPECT_EQ(connection->guest(), !credentials.user.empty());
                int folders = 0;
                for (const std::string& share : diskShares()) {
                    const Walk found = walk(*connection, share);
                    ASSERT_FALSE(found.failure) << share << ": " << describe(*found.failure);
                    EXPECT_EQ(found.items, described(share)) << share;
                    EXPECT_EQ(found.withoutDots, 0) << share;
                    // Counted while the connection is still open and after every share, so a
                    // client that opened another for a share would show up here.
                    EXPECT_EQ(lab::establishedWith(445, false), 1) << "one connection to the server";
                    // Shares are walked one after another, so the client has to let go of earlier
                    // trees: keeping them all would break this limit at the third share.
                    EXPECT_LE(connection->trees(), 2u);
                    folders += found.folders;
                }
                // Closed before the clock is read for the line below, and before the next round,
                // which again expects exactly one connection.
                connection->close(Clock::now() + 2s);
                std::cout << name << (credentials.user.empty() ? " anonymous" : " guest") << (probed ? " probed" : "")
                          << ": " << folders << " folders in "
                          << std::chrono::duration<double, std::milli>(Clock::now() - start).count()
                          << " ms, connect and close included\n";
            }
        }
    }
}

TEST_F(Smb2Lab, NamesWhatCannotBeListed) {
    const std::unique_ptr<Connection> connection = connect(servers().at(0).second, 445, {});
    ASSERT_TRUE(connection);
    // One deadline for all six listings, not 5 s for each.
    const auto deadline = Clock::now() + 5s;
    EXPECT_EQ(failureOf(connection->list("NOPE", "", deadline)), Failure::BadShareName);
    EXPECT_EQ(failureOf(connection->list("DOCS", "no such folder", deadline)), Failure::NotFound);
    EXPECT_EQ(failureOf(connection->list("DOCS", "readme.txt", deadline)), Failure::NotFound) << "a file";
    EXPECT_EQ(failureOf(connection->list("LASER", "", deadline)), Failure::NotFound) << "a printer";
    EXPECT_EQ(failureOf(connection->list("IPC$", "", deadline)), Failure::NotFound);
    // Comes after the five failures on purpose: a listing the server turns down must leave the
    // connection fit for the next one.
    EXPECT_TRUE(connection->list("DOCS", "2004\\Q1", deadline).ok());
    EXPECT_TRUE(connection->usable());
}

TEST_F(Smb2Lab, TellsAHostThatRefusesFromOneThatDoesNotAnswer) {
    const Clock::time_point start = Clock::now();
    const auto refused = Connection::connect(addressOf("ping-only"), 445, {}, start + 1s);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.failure(), Failure::Refused);
    // Still inside the 1 s deadline, so the failure came from the host's refusal and not from
    // running out of time.
    EXPECT_LT(Clock::now() - start, 1s);
    // A fresh start, so that the time spent on the first host does not shorten the second one's
    // deadline.
    const Clock::time_point later = Clock::now();
    const auto silent = Connection::connect(addressOf("unassigned"), 445, {}, later + 1s);
    ASSERT_FALSE(silent.ok());
    EXPECT_EQ(silent.failure(), Failure::NoAnswer);
    // Here the whole 1 s is expected to pass; the limit leaves another second for the client to
    // return.
    EXPECT_LT(Clock::now() - later, 2s);
}

// --- our own servers ---

struct Smb2Servers : testing::Test {
    void SetUp() override {
        if (environment("VARNOLET_SMB2_PORTS").empty()) GTEST_SKIP() << "not run through tests/lab/smb2/servers run";
        // Pairs are separated by white space: "smb202=4450 nt1=4451" gives port["smb202"] = 4450
        // and port["nt1"] = 4451.
        std::istringstream pairs(environment("VARNOLET_SMB2_PORTS"));
        for (std::string pair; pairs >> pair;)
            port[pair.substr(0, pair.find('='))] = static_cast<std::uint16_t>(std::stoi(pair.substr(pair.find('=') + 1)));
        user = {environment("VARNOLET_SMB2_USER"), environment("VARNOLET_SMB2_PASSWORD"), ""};
    }
    // An unset variable becomes an empty string, since a std::string must not be built from a null
    // pointer.
    static std::string environment(const char* name) {
        const char* value = std::getenv(name);
        return value ? value : "";
    }
    std::map<std::string, std::uint16_t> port;
    Credentials user;
};

TEST_F(Smb2Servers, ASignedUserSessionOfEveryDialectListsEveryFolder) {
    const std::map<std::string, std::uint16_t> dialects = {
        {"smb202", 0x0202}, {"smb210", 0x0210}, {"smb300", 0x0300}, {"smb302", 0x0302}, {"smb311", 0x0311}};
    for (const auto& [server, dialect] : dialects) {
        SCOPED_TRACE(server);
        // A server that can go beyond SMB 2.0.2 answers the probe by choosing SMB2 and
        // waits for the NEGOTIATE on that connection; one that cannot has chosen 2.0.2
        // there already, and the probe keeps nothing.
        in_addr loopback{};
        loopback.s_addr = htonl(INADDR_LOOPBACK);
        platform::SmbProbe probe = platform::probeSmbServer(loopback, {1500ms, 3000ms}, port.at(server), 1);
        EXPECT_EQ(probe.answer, platform::SmbAnswer::Answers);
        EXPECT_EQ(static_cast<bool>(probe.connection), dialect != 0x0202);
        // For smb202 the client therefore opens its own connection, while the other four sessions
        // continue on the probe's.
        Outcome<std::unique_ptr<Connection>> made =
            probe.connection ? Connection::takeOver(std::move(probe.connection), "127.0.0.1", user, Clock::now() + 5s)
                             : Connection::connect("127.0.0.1", port.at(server), user, Clock::now() + 5s);
        ASSERT_TRUE(made.ok()) << describe(made.failure());
        const std::unique_ptr<Connection> connection = std::move(made.value());
        EXPECT_EQ(connection->dialect(), dialect);
        EXPECT_TRUE(connection->signing()) << "the servers require signing";
        EXPECT_FALSE(connection->guest());
        for (const std::string share : {"DOCS", "PUBLIC"}) {
            const Walk found = walk(*connection, share);
            ASSERT_FALSE(found.failure) << share << ": " << describe(*found.failure);
            EXPECT_EQ(found.items, described(share)) << share;
        }
        const Walk own = walk(*connection, "PRIVATE");
        ASSERT_FALSE(own.failure) << describe(*own.failure);
        // PRIVATE is expected to hold the tree of DOCS, sizes included: they count the four
        // letters of DOCS, so readme.txt is 16 here too, not 19.
        EXPECT_EQ(own.items, described("DOCS")) << "a share for the user only";
        connection->close(Clock::now() + 2s);
    }
}

TEST_F(Smb2Servers, SessionsWithoutAKeyAndRefusedAccounts) {
    const std::uint16_t signing = port.at("smb311");
    for (const Credentials& keyless : {Credentials{}, Credentials{"guest", "", ""}}) {
        const std::unique_ptr<Connection> connection = connect("127.0.0.1", signing, keyless);
        ASSERT_TRUE(connection);
        EXPECT_FALSE(connection->signing());
        EXPECT_TRUE(connection->list("DOCS", "2004", Clock::now() + 5s).ok()) << "signing mandatory, yet no key";
        // The session itself was accepted; the refusal comes only when this share is listed.
        EXPECT_EQ(failureOf(connection->list("PRIVATE", "", Clock::now() + 5s)), Failure::AccessDenied);
    }
    // Unlike the sessions above, a wrong password already fails in connect(), so there is no
    // connection to list with.
    const auto wrong = Connection::connect("127.0.0.1", signing, {user.user, "not the password", ""}, Clock::now() + 5s);
    ASSERT_FALSE(wrong.ok());
    EXPECT_EQ(wrong.failure(), Failure::LogonFailure);
}

TEST_F(Smb2Servers, FallsBackWhereSambaNeedsSmb1OrEncryption) {
    // An anonymous session has no key to encrypt with: the server that requires
    // encryption refuses it outright.
    const std::vector<std::tuple<std::string, Credentials, Failure>> servers = {
        {"nt1", {}, Failure::FallBack},
        {"nt1", user, Failure::FallBack},
        {"encrypt", {}, Failure::AccessDenied},
        {"encrypt", user, Failure::FallBack},
    };
    in_addr loopback{};
    loopback.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_FALSE(platform::probeSmbServer(loopback, {1500ms, 3000ms}, port.at("nt1"), 1).connection)
        << "an SMB1 answer keeps no connection";
    for (const auto& [server, credentials, expected] : servers) {
        SCOPED_TRACE(server + (credentials.user.empty() ? " anonymous" : " user"));
        const auto connection = Connection::connect("127.0.0.1", port.at(server), credentials, Clock::now() + 5s);
        ASSERT_FALSE(connection.ok());
        EXPECT_EQ(connection.failure(), expected) << describe(connection.failure());
    }
    // A share that requires encryption: over SMB 3 the server says so, and libsmbclient
    // can list it; SMB 2 cannot encrypt, and the server denies access.
    const std::map<std::string, Failure> sealed = {
        {"smb202", Failure::AccessDenied}, {"smb210", Failure::AccessDenied}, {"smb300", Failure::FallBack},
        {"smb302", Failure::FallBack},     {"smb311", Failure::FallBack}};
    for (const auto& [server, expected] : sealed) {
        SCOPED_TRACE(server);
        const std::unique_ptr<Connection> connection = connect("127.0.0.1", port.at(server), user);
        ASSERT_TRUE(connection);
        // Connecting succeeded, so the failure belongs to this share alone, and the next line
        // checks that the same session can still list another.
        EXPECT_EQ(failureOf(connection->list("SEALED", "", Clock::now() + 5s)), expected);
        EXPECT_TRUE(connection->list("DOCS", "", Clock::now() + 5s).ok());
    }
}

TEST_F(Smb2Servers, ListsTheTopFolderOfTwoThousandSharesOverOneConnection) {
    const int shares = std::stoi(environment("VARNOLET_SMB2_SHARES"));
    const std::uint16_t many = port.at("many");
    const Clock::time_point start = Clock::now();
    const std::unique_ptr<Connection> connection = connect("127.0.0.1", many, {});
    ASSERT_TRUE(connection);
    // The highest of the counts sampled in the loop.
    int mostConnections = 0;
    char name[16];
    // Share numbers start at 1 and are padded to four digits: 1 gives "S0001", 2000 gives "S2000".
    // The returned string is a copy, because the next call overwrites the buffer.
    const auto share = [&](int i) {
        std::snprintf(name, sizeof name, "S%04d", i);
        return std::string(name);
    };
    // Keeps one listing ahead: share i + 1 is started before the answer for share i is taken, so
    // two are under way until the last share.
    Connection::ListingId next = connection->start(share(1), "");
    for (int i = 1; i <= shares; ++i) {
        const Connection::ListingId current = next;
        // At the last share nothing is left to start; next then still equals current, but the loop
        // ends before it is used again.
        if (i < shares) next = connection->start(share(i + 1), "");
        const Outcome<Entries> listed = connection->take(current, Clock::now() + 10s);
        ASSERT_TRUE(listed.ok()) << i << ": " << describe(listed.failure());
        // The client's listings include "." and "..", so two further entries are expected in each
        // share.
        ASSERT_EQ(listed.value().size(), 4u) << i;
        // Sampled only at every hundredth share, so 2,000 shares give 20 samples. With fewer than
        // 100 the maximum would stay 0 and fail the last check.
        if (i % 100 == 0) mostConnections = std::max(mostConnections, lab::establishedWith(many, true));
        // Two shares are in use at a time, so the client may keep a few trees but has to release
        // old ones as it goes on.
        EXPECT_LE(connection->trees(), 4u);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    connection->close(Clock::now() + 2s);
    std::cout << shares << " shares' top folders over one connection: " << seconds << " s, at most " << mostConnections
              << " connection(s) to the server\n";
    EXPECT_EQ(mostConnections, 1);
}

TEST_F(Smb2Servers, ListsAFolderOfTenThousandFiles) {
    const std::unique_ptr<Connection> connection = connect("127.0.0.1", port.at("many"), {});
    ASSERT_TRUE(connection);
    const Outcome<Entries> listed = connection->list("BIG", "", Clock::now() + 30s);
    ASSERT_TRUE(listed.ok()) << describe(listed.failure());
    std::set<std::string> names;
    for (const DirectoryEntry& entry : listed.value()) names.insert(entry.name);
    // 10,000 files plus "." and "..".
    EXPECT_EQ(listed.value().size(), 10'002u);
    // As many distinct names as entries: none was returned twice, which the count above could not
    // tell from a missing one.
    EXPECT_EQ(names.size(), 10'002u);
    EXPECT_TRUE(names.contains("file1.txt") && names.contains("file10000.txt") && names.contains(".."));
}

} // namespace
