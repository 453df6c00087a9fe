// The SMB adapters and the host lookup against the lab's Samba servers. Runs inside
// the lab's client namespace (tools/lab/lab exec): the NetBIOS fallback broadcasts on
// the local networks, which there is the lab's own subnet only.
#include "platform/posix/interfaces/BroadcastAddresses.h"
#include "platform/posix/netbios/NetbiosQuery.h"
#include "platform/posix/lookup/PosixHostLookup.h"
#include "platform/posix/smb/SmbFolderSource.h"
#include "platform/posix/discovery/PosixDiscoverySources.h"
#include "platform/posix/smb/SmbNetworkEnumeration.h"
#include "platform/posix/smb/SmbSession.h"
#include "platform/posix/smb/SmbWildcardListing.h"
#include "tests/lab/LabConnections.h"
#include "tests/lab/LabHosts.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using platform::FindData;
using platform::NetResource;

namespace {

using Clock = std::chrono::steady_clock;

using LabHost = lab::Host;

// The roles select hosts from the lab's table, so the tests name no host list of their own.
std::vector<LabHost> labHosts(const std::set<std::string>& roles) { return lab::hosts(VARNOLET_LAB_DIR, roles); }

// The tests compare `kind` with "dir" and `attributes` with "H" or "R" as whole strings; a value
// such as "HR" would count as neither.
struct LabFile {
    std::string kind, attributes, path; // path with "/" between parts
};

// The entries of `share` as tools/lab/files.tsv describes them.
std::vector<LabFile> labFiles(const std::string& share) {
    // The path is joined at compile time, so VARNOLET_LAB_DIR must be a string literal. A file
    // that cannot be opened gives an empty list, not an error.
    std::ifstream in(VARNOLET_LAB_DIR "/files.tsv");
    std::vector<LabFile> files;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string owner;
        LabFile file;
        // The fields are separated by tabs, with the share first. A line with too few fields
        // leaves the remaining ones empty.
        std::getline(fields, owner, '\t');
        std::getline(fields, file.kind, '\t');
        std::getline(fields, file.attributes, '\t');
        std::getline(fields, file.path, '\t');
        if (owner == share) files.push_back(file);
    }
    return files;
}

// Where `tools/lab/lab grow` adds files to a DOCS share for the benchmarks; the tests
// look at the described files only.
constexpr const char* kGrown = "grown";

// Accepts the ending in all lower or all upper case; a described file named a.Txt would not count
// as a match here.
bool endsWithTxt(const std::string& name) {
    return name.size() >= 4 && (name.ends_with(".txt") || name.ends_with(".TXT"));
}

// Callers that take at(0) get an exception, and so a failed test, when the table has no such host.
std::vector<LabHost> servers() { return labHosts({"master", "member"}); }

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Whether this process runs where the lab's client lives: one of its interfaces
// broadcasts into the client's subnet and none into any other.
bool inLabClientNamespace() {
    const std::vector<sockaddr_in> targets = platform::localBroadcastAddresses(137);
    const std::vector<LabHost> clients = labHosts({"client"});
    // Without this check an empty target list would pass, because all_of is true for an empty
    // range.
    if (targets.empty() || clients.empty()) return false;
    in_addr client{};
    if (inet_pton(AF_INET, clients[0].address.c_str(), &client) != 1) return false;
    const int prefix = std::stoi(clients[0].prefix);
    const std::uint32_t mask = prefix == 0 ? 0 : ~std::uint32_t{0} << (32 - prefix);
    const std::uint32_t broadcast = (ntohl(client.s_addr) & mask) | ~mask;
    return std::all_of(targets.begin(), targets.end(),
                       [&](const sockaddr_in& t) { return ntohl(t.sin_addr.s_addr) == broadcast; });
}

// Each test gets a fixture of its own, so nothing a session remembers passes from one test to the
// next. The members are built before SetUp runs, so they exist even for a test that is then
// skipped.
struct Lab : testing::Test {
    void SetUp() override {
        if (!inLabClientNamespace())
            GTEST_SKIP() << "not inside the lab's client namespace; run through tools/lab/lab exec";
    }

    // Declared before `network`, whose initializer uses both the session and its loop; swapping
    // the two would read a session not yet built.
    std::shared_ptr<platform::SmbSession> session =
        std::make_shared<platform::SmbSession>(std::make_unique<platform::PosixHostLookup>());
    platform::SmbNetworkEnumeration network{session, platform::makePosixDiscoverySources({}, session->loop()),
                                            std::make_shared<platform::LearnedAddresses>()};
};

// The records of one container, read as the core reads them: one entry per request
// into 1888 bytes of a 1920-byte block.
struct Enumerated {
    // The code from openEnum; how the reading of the entries ended is not kept.
    std::uint32_t result = 0;
    std::vector<NetResource> records;
    std::list<std::vector<unsigned char>> blocks; // where the records' texts live
};

// Opens the container, or the root when it is null, and asks for entries until a request returns
// anything but NO_ERROR. The end of the list and an error in the middle look the same to the
// caller, who sees just the records read so far. The records point into the blocks, so the
// returned object must stay alive while their texts are used.
Enumerated enumerate(platform::NetworkEnumeration& network, const NetResource* container, std::uint32_t type,
                     std::uint32_t usage) {
    Enumerated out;
    std::unique_ptr<platform::ResourceEnumeration> enumeration;
    out.result = network.openEnum(platform::RESOURCE_GLOBALNET, type, usage, container, enumeration);
    if (out.result != platform::NO_ERROR) return out;
    for (;;) {
        // A new block for each request, since reusing one would overwrite the texts earlier
        // records point to. The block of the last, failed request stays in the list unused.
        std::vector<unsigned char>& block = out.blocks.emplace_back(1920);
        // Set again in each round, so that every request starts from one entry and the same size.
        std::uint32_t count = 1;
        std::uint32_t size = 1888;
        if (enumeration->enumResource(count, block.data(), size) != platform::NO_ERROR) break;
        for (std::uint32_t i = 0; i < count; ++i) {
            NetResource r;
            // Copied out rather than read through a cast pointer, because the block is plain bytes
            // and not an array of NetResource.
            std::memcpy(&r, block.data() + i * sizeof r, sizeof r);
            out.records.push_back(r);
        }
    }
    return out;
}

// Building a std::string from a null pointer is undefined, so a missing name becomes a visible
// text in the comparison or message.
std::string text(const char* s) { return s ? s : "<null>"; }

// Goes down level by level, passing each record back as the container of the next call: providers,
// then the workgroups of the first provider, then the servers of each workgroup. `top` and
// `groups` must outlive the calls that use their records.
TEST_F(Lab, TheWalkFindsEveryServerOncePerWorkgroup) {
    const Clock::time_point start = Clock::now();
    const Enumerated top = enumerate(network, nullptr, 0, platform::RESOURCEUSAGE_CONTAINER);
    ASSERT_EQ(top.result, platform::NO_ERROR);
    // The browse list's provider first, then WS-Discovery's and DNS-SD's.
    ASSERT_EQ(top.records.size(), 3u);
    EXPECT_EQ(top.records[0].dwDisplayType, platform::RESOURCEDISPLAYTYPE_NETWORK);
    EXPECT_NE(top.records[0].lpProvider, nullptr);
    EXPECT_EQ(text(top.records[1].lpRemoteName), "WS-Discovery");
    EXPECT_EQ(text(top.records[2].lpRemoteName), "DNS-SD");

    // A vector for each workgroup rather than a set, so that a server reported twice makes the
    // final comparison fail.
    std::map<std::string, std::vector<std::string>> found; // workgroup -> its servers
    const Enumerated groups = enumerate(network, &top.records[0], 0, platform::RESOURCEUSAGE_CONTAINER);
    ASSERT_EQ(groups.result, platform::NO_ERROR);
    for (const NetResource& group : groups.records) {
        EXPECT_EQ(group.dwDisplayType, platform::RESOURCEDISPLAYTYPE_DOMAIN);
        const Enumerated members = enumerate(network, &group, 0, platform::RESOURCEUSAGE_CONTAINER);
        EXPECT_EQ(members.result, platform::NO_ERROR) << text(group.lpRemoteName);
        for (const NetResource& server : members.records) {
            EXPECT_EQ(server.dwDisplayType, platform::RESOURCEDISPLAYTYPE_SERVER);
            found[text(group.lpRemoteName)].push_back(text(server.lpRemoteName));
        }
    }
    std::cout << "walk of the lab: " << secondsSince(start) << " s\n";

    std::map<std::string, std::vector<std::string>> expected;
    // Every host in a browse list, whether it lets guests in or answers at all.
    for (const LabHost& s : labHosts({"master", "member", "login", "tarpit"}))
        expected[s.workgroup].push_back("\\\\" + s.name);
    // The order in which servers are reported is not part of the test, so both sides are sorted.
    for (auto& [group, names] : found) std::sort(names.begin(), names.end());
    for (auto& [group, names] : expected) std::sort(names.begin(), names.end());
    EXPECT_EQ(found, expected);
}

// Walks all providers with a longer discovery window, then looks at what the walk leaves behind:
// the connections still open, the visits under way and the share lists read ahead. The steps must
// keep this order, because taking up the share lists is what should bring the connection count to
// zero at the end.
TEST_F(Lab, TheWalkVisitsItsServersAheadLosesNoneAndLeavesNoConnectionOpenAtItsEnd) {
    // A window long enough for several servers even on a loaded machine with servers that
    // start their RPC services on the first share list (most of a second each).
    platform::SmbNetworkEnumeration walker{
        session,
        platform::makePosixDiscoverySources({std::chrono::seconds(10), std::chrono::milliseconds(200)}, session->loop()),
        std::make_shared<platform::LearnedAddresses>()};
    const Enumerated top = enumerate(walker, nullptr, 0, platform::RESOURCEUSAGE_CONTAINER);
    ASSERT_EQ(top.result, platform::NO_ERROR);
    // A set, because several providers may report the same server.
    std::set<std::string> walked; // upper case: DNS-SD gives its names in lower case
    for (const NetResource& provider : top.records) {
        const Enumerated groups = enumerate(walker, &provider, 0, platform::RESOURCEUSAGE_CONTAINER);
        for (const NetResource& group : groups.records) {
            const Enumerated servers = enumerate(walker, &group, 0, platform::RESOURCEUSAGE_CONTAINER);
            EXPECT_EQ(servers.result, platform::NO_ERROR);
            for (const NetResource& server : servers.records) {
                // Drops the two leading backslashes, so \\pc1 is stored as PC1. The lambda takes
                // unsigned char because toupper is undefined for negative values.
                std::string name = text(server.lpRemoteName).substr(2);
                std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
                walked.insert(name);
            }
        }
    }
    // The walk is over: its browse connections are closed, and the visits ahead wait
    // with their share lists and no more than a few idle connections, one to a server.
    int kept = 0;
    for (const std::uint16_t port : {445, 139})
        for (const auto& [peer, connections] : lab::establishedPeers(port, false)) {
            EXPECT_EQ(connections, 1) << peer << ":" << port;
            kept += connections;
        }
    EXPECT_LE(kept, 8);

    // The look-ahead took the thread in turns with the discovery sources: they lost no
    // server to it.
    const std::vector<LabHost> listing = labHosts({"master", "member", "modern"});
    ASSERT_FALSE(listing.empty());
    // One visit ahead is enough to pass. How many start within the window depends on the speed of
    // the machine, so hosts without one are printed and not counted as failures.
    int ahead = 0;
    for (const LabHost& host : labHosts({"master", "member", "modern", "login"})) {
        std::string name = host.name;
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
        EXPECT_EQ(walked.count(name), 1u) << host.name << " is missing from the walk";
        if (session->visitUnderWay(host.address)) ++ahead;
        else std::cout << host.name << " was not visited ahead\n";
    }
    EXPECT_GT(ahead, 0);
    // The scan takes up the share lists read ahead: the same shares as a visit of its
    // own.
    for (const LabHost& host : listing) {
        // Asked by address, the same key visitUnderWay was given above. The container holds a bare
        // pointer into this string, so the string must live as long as the container is used.
        const std::string remote = "\\\\" + host.address;
        NetResource container;
        container.lpRemoteName = remote.c_str();
        const Enumerated shares = enumerate(walker, &container, platform::RESOURCETYPE_ANY,
                                            platform::RESOURCEUSAGE_CONNECTABLE | platform::RESOURCEUSAGE_CONTAINER);
        ASSERT_EQ(shares.result, platform::NO_ERROR) << remote;
        std::vector<std::string> names;
        for (const NetResource& share : shares.records) names.push_back(text(share.lpRemoteName));
        std::sort(names.begin(), names.end());
        // The whole sorted list is compared, so an extra share fails the test just as a missing
        // one does.
        EXPECT_EQ(names, (std::vector<std::string>{remote + "\\DOCS", remote + "\\LASER", remote + "\\PUBLIC"}));
    }
    // After the share lists are taken up, no SMB connection may be left on either port.
    EXPECT_EQ(lab::establishedWith(445, false) + lab::establishedWith(139, false), 0);
}

TEST_F(Lab, AHostListsItsSharesOfTheRequestedType) {
    struct Case {
        std::uint32_t type;
        std::vector<std::string> shares;
    };
    // The expected shares are written in sorted order, because only the names read from the server
    // are sorted before the comparison.
    const std::vector<Case> cases = {
        {platform::RESOURCETYPE_ANY, {"DOCS", "LASER", "PUBLIC"}},
        {platform::RESOURCETYPE_DISK, {"DOCS", "PUBLIC"}},
        {platform::RESOURCETYPE_PRINT, {"LASER"}},
    };
    for (const LabHost& server : servers()) {
        // By address, as the share enumeration opens a host, and by the walk's name.
        for (const std::string& host : {server.address, server.name}) {
            const std::string remote = "\\\\" + host;
            NetResource container;
            container.dwScope = platform::RESOURCE_GLOBALNET;
            container.lpRemoteName = remote.c_str();
            for (const Case& c : cases) {
                const Enumerated shares = enumerate(network, &container, c.type,
                                                    platform::RESOURCEUSAGE_CONNECTABLE | platform::RESOURCEUSAGE_CONTAINER);
                ASSERT_EQ(shares.result, platform::NO_ERROR) << remote;
                std::vector<std::string> names;
                for (const NetResource& share : shares.records) {
                    EXPECT_EQ(share.dwDisplayType, platform::RESOURCEDISPLAYTYPE_SHARE);
                    names.push_back(text(share.lpRemoteName));
                }
                std::vector<std::string> expected;
                // Gives the full remote name, for example \\PC1\DOCS when the host was asked for
                // as PC1.
                for (const std::string& share : c.shares) expected.emplace_back(remote + "\\").append(share);
                std::sort(names.begin(), names.end());
                EXPECT_EQ(names, expected) << remote << " type " << c.type;
            }
        }
    }
}

// Measures two separate paths, the share enumeration and the folder listing, against the same
// limit. A failure that came quickly but with another code than ERROR_BAD_NETPATH would also fail
// the test.
TEST_F(Lab, AHostWithoutSmbCostsAtMostTwoSeconds) {
    // The address with nothing behind it, and the host that answers pings only.
    for (const LabHost& host : labHosts({"unassigned", "ping-only"})) {
        const std::string remote = "\\\\" + host.address;
        NetResource container;
        container.lpRemoteName = remote.c_str();
        std::unique_ptr<platform::ResourceEnumeration> enumeration;
        Clock::time_point start = Clock::now();
        EXPECT_EQ(network.openEnum(platform::RESOURCE_GLOBALNET, 0, 3, &container, enumeration),
                  platform::ERROR_BAD_NETPATH);
        const double open = secondsSince(start);
        std::cout << "share enumeration of " << host.address << " (" << host.role << "): " << open << " s\n";
        EXPECT_LE(open, 2.0) << host.address;

        // A session of its own, so that the verdict above is not reused.
        platform::SmbWildcardListing listing(std::make_unique<platform::SmbFolderSource>(
            std::make_shared<platform::SmbSession>(std::make_unique<platform::PosixHostLookup>())));
        FindData entry;
        start = Clock::now();
        // findFirst returns an owning pointer, which is null when nothing could be listed.
        EXPECT_FALSE(listing.findFirst(remote + "\\DOCS\\*.*", entry));
        const double list = secondsSince(start);
        std::cout << "folder listing on " << host.address << ": " << list << " s\n";
        EXPECT_LE(list, 2.0) << host.address;
    }
}

// Looks each server up by name, then repeats the query over NetBIOS alone and expects the same
// address. The last part checks that a name nobody answers to ends in an empty list within two
// seconds.
TEST_F(Lab, ServerNamesResolveThroughNetbiosAndUnknownNamesQuickly) {
    platform::PosixHostLookup hosts;
    for (const LabHost& server : servers()) {
        const Clock::time_point start = Clock::now();
        const std::vector<platform::Ipv4Address> found = hosts.lookup(server.name.c_str());
        // An ASSERT, because found[0] is read below and must exist.
        ASSERT_EQ(found.size(), 1u) << server.name;
        char address[INET_ADDRSTRLEN];
        inet_ntop(AF_INET, found[0].data(), address, sizeof address);
        // Compares the text, not the pointer, since the other side is a std::string.
        EXPECT_EQ(address, server.address) << server.name;
        std::cout << server.name << " -> " << address << ": " << secondsSince(start) << " s\n";
        // The system resolver knows no lab name here: the answer is the NetBIOS one.
        EXPECT_EQ(platform::queryNetbiosName(server.name, platform::localBroadcastAddresses(137),
                                             std::chrono::milliseconds(1000)),
                  found[0])
            << server.name;
    }
    const Clock::time_point start = Clock::now();
    EXPECT_TRUE(hosts.lookup("NOSUCHPC").empty());
    const double unknown = secondsSince(start);
    std::cout << "unknown name: " << unknown << " s\n";
    EXPECT_LE(unknown, 2.0);
}

// Every entry a listing of `pattern` yields.
std::vector<FindData> list(platform::WildcardListing& listing, const std::string& pattern) {
    std::vector<FindData> out;
    FindData entry;
    const std::unique_ptr<platform::FileListing> open = listing.findFirst(pattern, entry);
    if (!open) return out;
    // findFirst has already filled `entry` with the first match, so it is stored before findNext
    // is asked for more.
    do out.push_back(entry);
    while (open->findNext(entry));
    return out;
}

// Lists one folder with two masks through the same listing object and expects one network read for
// both. The entries are also checked against the described files, names and attributes alike.
TEST_F(Lab, AFolderListedWithAMaskAndThenWalkedIsReadOnce) {
    platform::SmbWildcardListing listing(std::make_unique<platform::SmbFolderSource>(session));
    const std::string top = "\\\\" + servers().at(0).name + "\\DOCS\\";
    std::map<std::string, LabFile> expected; // the top folder's entries
    for (const LabFile& f : labFiles("DOCS"))
        if (f.path.find('/') == std::string::npos) expected[f.path] = f;

    std::set<std::string> matches;
    for (const FindData& e : list(listing, top + "*.txt")) matches.insert(e.cFileName);
    std::set<std::string> txt;
    for (const auto& [name, file] : expected)
        if (endsWithTxt(name)) txt.insert(name);
    EXPECT_EQ(matches, txt);

    std::set<std::string> walked;
    for (const FindData& e : list(listing, top + "*.*")) {
        walked.insert(e.cFileName);
        const auto described = expected.find(e.cFileName);
        // Skips the attribute checks for "." and ".." and for the grown folder. Another
        // undescribed name is not lost: the comparison of `walked` with `names` reports it.
        if (described == expected.end()) continue;
        const LabFile& f = described->second;
        EXPECT_EQ((e.dwFileAttributes & platform::FILE_ATTRIBUTE_DIRECTORY) != 0, f.kind == "dir") << f.path;
        EXPECT_EQ((e.dwFileAttributes & platform::FILE_ATTRIBUTE_HIDDEN) != 0, f.attributes == "H") << f.path;
        EXPECT_EQ((e.dwFileAttributes & platform::FILE_ATTRIBUTE_READONLY) != 0, f.attributes == "R") << f.path;
    }
    walked.erase(".");
    walked.erase("..");
    // Erasing a name that is not there does nothing, so the test passes whether or not the share
    // has been grown.
    walked.erase(kGrown);
    std::set<std::string> names;
    for (const auto& [name, file] : expected) names.insert(name);
    EXPECT_EQ(walked, names);
    // Checked before the next listing, so it covers the *.txt and *.* masks above.
    EXPECT_EQ(listing.folderReads(), 1u);

    // The mask starts with a small letter and the file name with a capital, so this needs matching
    // without regard to case beyond ASCII.
    const std::vector<FindData> cyrillic = list(listing, top + "годовой*");
    ASSERT_EQ(cyrillic.size(), 1u);
    EXPECT_EQ(cyrillic[0].cFileName, "Годовой отчёт.txt");
}

TEST_F(Lab, ASearchOfAShareReadsEachFolderOnce) {
    platform::SmbWildcardListing listing(std::make_unique<platform::SmbFolderSource>(session));
    const std::string share = "\\\\" + servers().at(0).name + "\\DOCS";
    std::vector<std::string> found;
    std::size_t folders = 0;
    // The file search's order: a folder's matches, then its walk with *.*.
    std::function<void(const std::string&)> searchTree = [&](const std::string& folder) {
        ++folders;
        for (const FindData& e : list(listing, folder + "\\*.txt")) found.push_back(folder + "\\" + e.cFileName);
        // list() reads a folder to its end before the loop starts, so no listing is open while the
        // search goes deeper. Skipping "." and ".." keeps the recursion from running forever, and
        // the grown folder is left out because files.tsv does not describe it.
        for (const FindData& e : list(listing, folder + "\\*.*"))
            if (e.cFileName != "." && e.cFileName != ".." && (e.dwFileAttributes & platform::FILE_ATTRIBUTE_DIRECTORY) &&
                folder + "\\" + e.cFileName != share + "\\" + kGrown)
                searchTree(folder + "\\" + e.cFileName);
    };
    const Clock::time_point start = Clock::now();
    searchTree(share);
    const double seconds = secondsSince(start);
    std::cout << "search of " << share << " for *.txt: " << folders << " folders, " << listing.folderReads()
              << " network listings, " << found.size() << " matches, " << seconds << " s\n";

    std::vector<std::string> expected;
    std::size_t dirs = 0;
    for (const LabFile& f : labFiles("DOCS")) {
        dirs += f.kind == "dir";
        // Takes the last part of the path: "a/b.txt" gives "b.txt". Without a slash rfind returns
        // npos, and adding 1 wraps to 0, which keeps the whole path.
        const std::string name = f.path.substr(f.path.rfind('/') + 1);
        // The kind is not looked at here, nor in the search above, so a folder with such a name
        // would count on both sides.
        if (!endsWithTxt(name)) continue;
        std::string path = share + "\\" + f.path;
        // The table separates parts with "/", the search with "\": sub/a.txt becomes sub\a.txt
        // below the share.
        std::replace(path.begin(), path.end(), '/', '\\');
        expected.push_back(path);
    }
    std::sort(found.begin(), found.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
    // The share's own top folder is searched too but has no line in the table, hence the 1.
    EXPECT_EQ(folders, dirs + 1);
    // Each folder is listed twice, once for each mask, so equality means the second listing cost
    // no network read.
    EXPECT_EQ(listing.folderReads(), folders);
}

TEST_F(Lab, MissingSharesFoldersAndMatchesListNothing) {
    platform::SmbWildcardListing listing(std::make_unique<platform::SmbFolderSource>(session));
    const std::string host = "\\\\" + servers().at(0).name;
    // In order: a share that does not exist, a missing folder, a file used as a folder, a mask
    // without matches in an existing folder, and a path with no mask at all.
    for (const std::string& pattern : {host + "\\NOSHARE\\*.*", host + "\\DOCS\\no folder\\*.*",
                                       host + "\\DOCS\\readme.txt\\*.*", host + "\\DOCS\\*.nomatch",
                                       host + "\\DOCS\\"})
        EXPECT_TRUE(list(listing, pattern).empty()) << pattern;
}

} // namespace
