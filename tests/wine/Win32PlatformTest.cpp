// The Win32 adapters against the real calls, here under Wine.
#include "platform/discovery/DiscoverySources.h"
#include "platform/win32/Win32HostLookup.h"
#include "platform/win32/Win32IcmpSocket.h"
#include "platform/win32/Win32LanguageModule.h"
#include "platform/win32/Win32NetworkEnumeration.h"
#include "platform/win32/Win32ShellOpen.h"
#include "platform/win32/Win32WildcardListing.h"
#include "platform/win32/WideText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

// Windows headers last: their macros would clash with names in our own headers.
#include <windows.h>

namespace {

namespace fs = std::filesystem;
using platform::win32::toUtf8;

// The folder of this test program, where the build puts the test language module.
fs::path programFolder() {
    // A null module handle asks for the path of the running executable, so the result does not
    // depend on the current folder.
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return fs::path(path).parent_path();
}

// A fresh folder under the system's temporary folder, removed at the end.
struct TempFolder {
    TempFolder() {
        wchar_t base[MAX_PATH];
        GetTempPathW(MAX_PATH, base);
        // The process id keeps simultaneous runs apart, the counter the folders within one run.
        path = fs::path(base) / ("varnolet-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++));
        fs::create_directories(path);
    }
    ~TempFolder() {
        // The overload with an error code does not throw on a failed removal, which in a
        // destructor would end the program.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    void file(const fs::path& name) const { std::ofstream(path / name) << "x"; }
    static inline int counter = 0;
    fs::path path;
};

TEST(Win32LanguageModule, ReadsStringsAsLoadStringCutsThem) {
    platform::win32::Win32LanguageModule language;
    auto module = language.load("TestTexts.DLL");
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->loadString(1, 40), "Scan");
    // All 40 characters come back, so the limit counts the text without a terminator.
    EXPECT_EQ(module->loadString(2, 40), "0123456789012345678901234567890123456789");
    EXPECT_EQ(module->loadString(3, 40), "Диски");
    // 39 characters, then a pair that the 40-unit buffer would split: left out whole.
    EXPECT_EQ(module->loadString(4, 40), std::string(39, 'x'));
    EXPECT_EQ(module->loadString(5, 40), "");
}

TEST(Win32LanguageModule, LoadsOnlyFromTheProgramsFolderOrTheSystem) {
    platform::win32::Win32LanguageModule language;
    EXPECT_EQ(language.load("no-such-module.DLL"), nullptr);

    // A module of that name in the current folder is not taken.
    TempFolder elsewhere;
    // The copy is a module that loads from the program's folder, so a refusal here is due to where
    // it lies and not to its content.
    fs::copy_file(programFolder() / "TestTexts.DLL", elsewhere.path / "Planted.DLL");
    const fs::path previous = fs::current_path();
    fs::current_path(elsewhere.path);
    // The outcome is stored first and checked after the old folder is restored. The current folder
    // belongs to the whole process, and Windows does not remove a folder that is still current.
    const bool planted = language.load("Planted.DLL") != nullptr;
    fs::current_path(previous);
    EXPECT_FALSE(planted);
}

// Discovery results given by the test; counts the walks that asked for them.
struct GivenDiscovery final : platform::DiscoverySources {
    // In the initialisers the name in parentheses is the parameter, the one outside it the member.
    explicit GivenDiscovery(platform::DiscoveryResults given, int& starts) : given(std::move(given)), starts(starts) {}
    void start() override { ++starts; }
    // The results are ready at once, so the work offered for the waiting time is never run.
    const platform::DiscoveryResults& results(const platform::DiscoveryMeanwhile&) override { return given; }
    const platform::DiscoveryResults& soFar() override { return given; }
    platform::DiscoveryResults given;
    // Refers to a variable of the test, which stays readable after this object is handed over to
    // the enumeration. The variable must outlive it.
    int& starts;
};

// The records of one container as the core reads them, with their texts copied.
std::vector<std::string> remoteNames(platform::NetworkEnumeration& network, const platform::NetResource& container,
                                     std::vector<platform::NetResource>* records = nullptr,
                                     std::vector<std::vector<unsigned char>>* blocks = nullptr) {
    std::unique_ptr<platform::ResourceEnumeration> enumeration;
    // An ASSERT would not compile here, since it returns without a value. After a failed opening
    // the null pointer skips the loop and the list stays empty.
    EXPECT_EQ(network.openEnum(2, 0, 2, &container, enumeration), 0u);
    std::vector<std::string> names;
    while (enumeration) {
        std::vector<unsigned char> block(1920);
        std::uint32_t count = 1;
        std::uint32_t size = 1888;
        // Any result but 0 ends the loop, the normal end of the list as well as an error.
        if (enumeration->enumResource(count, block.data(), size) != 0) break;
        platform::NetResource record;
        std::memcpy(&record, block.data(), sizeof record);
        names.push_back(record.lpRemoteName ? record.lpRemoteName : "<none>");
        if (records) records->push_back(record);
        // The record's texts lie in this block. Moving a vector keeps its storage in place, so the
        // pointers in `records` stay good while `blocks` lives; a caller that uses those texts
        // later must pass both.
        if (blocks) blocks->push_back(std::move(block));
    }
    return names;
}

TEST(Win32NetworkEnumeration, WithoutANetworkTheRootCannotBeOpenedAndNothingIsAsked) {
    // Wine has no network provider, as a machine without a network.
    int starts = 0;
    platform::win32::Win32NetworkEnumeration network(std::make_unique<GivenDiscovery>(platform::DiscoveryResults{}, starts),
                                                     std::make_shared<platform::LearnedAddresses>());
    std::unique_ptr<platform::ResourceEnumeration> enumeration;
    EXPECT_EQ(network.openEnum(2, 0, 2, nullptr, enumeration),
              1222u); // ERROR_NO_NETWORK
    EXPECT_EQ(enumeration, nullptr);
    // The failure at the root comes before the sources are started.
    EXPECT_EQ(starts, 0);
}

TEST(Win32NetworkEnumeration, TheSourcesGiveTheirGroupsAndServersEachHostOnce) {
    using platform::HostGroupKind;
    int starts = 0;
    auto learned = std::make_shared<platform::LearnedAddresses>();
    // The first list is WS-Discovery's, the second DNS-SD's. One host stands in both, as "both3"
    // and "BOTH3" with the same address, to show that it is listed once.
    const platform::DiscoveryResults results{
        {{"WSD1", HostGroupKind::Workgroup, "MODERN", {198, 19, 7, 21}},
         {"both3", HostGroupKind::Domain, "CORP", {198, 19, 7, 23}}},
        {{"BOTH3", HostGroupKind::Workgroup, "", {198, 19, 7, 23}}, {"nas2", HostGroupKind::Workgroup, "", {198, 19, 7, 22}}}};
    platform::win32::Win32NetworkEnumeration network(std::make_unique<GivenDiscovery>(results, starts), learned);

    // The provider records are built by hand, because the root that would list them cannot be
    // opened without a network.
    platform::NetResource wsd;
    wsd.dwDisplayType = 6; // RESOURCEDISPLAYTYPE_NETWORK
    wsd.lpRemoteName = "WS-Discovery";
    wsd.lpProvider = "WS-Discovery";
    std::vector<platform::NetResource> groups;
    std::vector<std::vector<unsigned char>> blocks;
    EXPECT_EQ(remoteNames(network, wsd, &groups, &blocks), (std::vector<std::string>{"MODERN", "CORP"}));
    ASSERT_EQ(groups.size(), 2u);
    // The group record goes back in as the container, as a walk does it. Its name is read from
    // `blocks`, which therefore has to be still alive.
    EXPECT_EQ(remoteNames(network, groups[0]), std::vector<std::string>{"\\\\WSD1"});
    EXPECT_EQ(remoteNames(network, groups[1]), std::vector<std::string>{"\\\\both3"});

    platform::NetResource dnsSd;
    // Only the provider is set here, which is enough to select the DNS-SD branch.
    dnsSd.lpProvider = "DNS-SD";
    std::vector<platform::NetResource> domains;
    // Its hosts carry no group name and appear under the single group "local". Adding to the same
    // `blocks` leaves the texts of the earlier records where they are.
    EXPECT_EQ(remoteNames(network, dnsSd, &domains, &blocks), std::vector<std::string>{"local"});
    ASSERT_EQ(domains.size(), 1u);
    // BOTH3 came from WS-Discovery already.
    EXPECT_EQ(remoteNames(network, domains[0]), std::vector<std::string>{"\\\\nas2"});

    // What the sources learned serves the lookup before the system's resolver.
    platform::win32::Win32HostLookup hosts(learned);
    // The name was learned as "WSD1", so the lookup ignores case. The next line shows that a name
    // the sources did not give is still resolved.
    EXPECT_EQ(hosts.lookup("wsd1"), (std::vector<platform::Ipv4Address>{{198, 19, 7, 21}}));
    EXPECT_EQ(hosts.lookup("localhost"), (std::vector<platform::Ipv4Address>{{127, 0, 0, 1}}));
}

TEST(Win32HostLookup, ResolvesThroughTheSystemResolver) {
    platform::win32::Win32HostLookup hosts;
    const std::vector<platform::Ipv4Address> addresses = hosts.lookup("localhost");
    // Stops the test here if nothing was found, since front() on an empty vector is undefined.
    ASSERT_FALSE(addresses.empty());
    EXPECT_EQ(addresses.front(), (platform::Ipv4Address{127, 0, 0, 1}));
}

TEST(Win32IcmpSocket, LoopbackAnswersOneEchoRequest) {
    platform::win32::Win32IcmpSocket icmp;
    // The expected value is the size of the whole reply: an IPv4 header without options (20), the
    // ICMP header (8) and 44 bytes of data, 72 in all. The second exchange shows that the same
    // object can be used again.
    EXPECT_EQ(icmp.exchange({"127.0.0.1", 1, 100}), 20 + 8 + 44);
    EXPECT_EQ(icmp.exchange({"127.0.0.1", 2, 100}), 20 + 8 + 44);
}

TEST(Win32IcmpSocket, AnAddressThatIsNoneFailsAsASocketError) {
    platform::win32::Win32IcmpSocket icmp;
    try {
        icmp.exchange({"not an address", 1, 100});
        // Reached only when the exchange returns normally. FAIL returns from the test and throws
        // nothing, so the handler below does not catch it.
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        // rfind with position 0 can match only at the start, which makes this a test for the
        // prefix. The next check wants some text after it but leaves the wording open.
        EXPECT_EQ(std::string(e.what()).rfind("Socket Error # 11001\r\n", 0), 0u) << e.what();
        EXPECT_GT(std::string(e.what()).size(), std::string("Socket Error # 11001\r\n").size());
    }
}

TEST(Win32ShellOpen, AMissingFileIsReportedAsNotOpened) {
    TempFolder folder;
    platform::win32::Win32ShellOpen shell;
    bool failedLater = false;
    // The failure is reported through the return value alone: the callback for later failures must
    // not run as well.
    EXPECT_FALSE(shell.open(toUtf8((folder.path / "missing.txt").wstring()), [&] { failedLater = true; }));
    EXPECT_FALSE(failedLater);
}

// Every entry a listing of `pattern` gives, with its directory bit.
std::map<std::string, bool> list(platform::WildcardListing& files, const std::string& pattern) {
    std::map<std::string, bool> entries;
    platform::FindData entry;
    auto listing = files.findFirst(pattern, entry);
    if (!listing) return entries;
    // findFirst has already filled in the first match, so it is stored before findNext overwrites
    // the entry. A null listing, handled above, means there was no match.
    do entries[entry.cFileName] = (entry.dwFileAttributes & 0x10) != 0;
    while (listing->findNext(entry));
    return entries;
}

TEST(Win32WildcardListing, TheSystemAppliesTheWildcards) {
    TempFolder folder;
    // "B.TXT" shows that case is ignored, and "d.txt.bak" that the pattern must match up to the
    // end of the name.
    for (const char* name : {"a.txt", "B.TXT", "d.txt.bak", "notes.md"}) folder.file(name);
    // The name is given in UTF-16, so it reaches the file system independent of the code page; the
    // listing has to return it as UTF-8.
    folder.file(fs::path(L"\u041e\u0442\u0447\u0451\u0442.txt"));
    // A folder whose name fits the pattern is listed too, told apart by its directory bit.
    fs::create_directory(folder.path / "sub.txt");
    const std::string base = toUtf8(folder.path.wstring()) + "\\";
    platform::win32::Win32WildcardListing files;

    EXPECT_EQ(list(files, base + "*.txt"),
              (std::map<std::string, bool>{{"a.txt", false}, {"B.TXT", false}, {"Отчёт.txt", false}, {"sub.txt", true}}));
    const auto all = list(files, base + "*.*");
    EXPECT_EQ(all.size(), 8u); // ".", ".." and the six entries
    EXPECT_TRUE(all.at(".") && all.at(".."));
    EXPECT_TRUE(list(files, base + "*.none").empty());
    // A missing folder looks the same to the caller as a pattern without matches.
    EXPECT_TRUE(list(files, base + "no such folder\\*.*").empty());
}

} // namespace
