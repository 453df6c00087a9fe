/*
 * Checks the walk that collects server names from a tree of network containers. Each test builds a
 * tree in an in-memory network, runs the walk into a string list, and then looks at the list, the
 * returned code and the calls the network recorded. The walk also lets the application handle
 * events as it goes, so the headless application counts these pumps and can run code at a chosen
 * one.
 */
#include "net/Unit3.h"
#include "tests/fakes/MemoryNetwork.h"
#include "ui/headless/HeadlessApplication.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using fakes::MemoryNetwork;

struct WalkCase {
    const char* name;
    // Receives an empty network, so a row can shape the root as well as what lies under it.
    std::function<void(MemoryNetwork&)> build;
    std::vector<std::string> servers;
    // Success is the default because only a failure to open the root reaches the caller. Failures
    // further down are passed over, so their rows leave this alone.
    std::uint16_t result = platform::NO_ERROR;
};

// Network -> two workgroups, the way the SMB adapter presents it.
int twoWorkgroups(MemoryNetwork& n, int& lab, int& office) {
    // The integers are node numbers of the fake network. Workgroups are added in the order LAB,
    // OFFICE, and the expected lists depend on it.
    const int provider = n.addContainer(MemoryNetwork::kRoot, "Windows Network", platform::RESOURCEDISPLAYTYPE_NETWORK);
    lab = n.addContainer(provider, "LAB");
    office = n.addContainer(provider, "OFFICE");
    return provider;
}

TEST(EnumNetServers, Walks) {
    const WalkCase cases[] = {
        {"depth first, in walk order",
         [](MemoryNetwork& n) {
             int lab, office;
             twoWorkgroups(n, lab, office);
             n.addServer(lab, "\\\\PC1");
             n.addServer(lab, "\\\\PC2", "second");
             n.addServer(office, "\\\\FS3");
         },
         {"\\\\PC1", "\\\\PC2", "\\\\FS3"}},
        {"no network",
         [](MemoryNetwork& n) { n.node(MemoryNetwork::kRoot).openResult = platform::ERROR_NO_NETWORK; },
         {},
         platform::ERROR_NO_NETWORK},
        {"empty containers", [](MemoryNetwork& n) { int l, o; twoWorkgroups(n, l, o); }, {}},
        {"servers named by comment, or by nothing",
         [](MemoryNetwork& n) {
             // Neither record has a remote name. The first is listed by its comment; the second
             // has no comment either and still adds an empty line.
             platform::ResourceRecord commentOnly;
             commentOnly.displayType = platform::RESOURCEDISPLAYTYPE_SERVER;
             commentOnly.comment = "printer room";
             platform::ResourceRecord nameless;
             nameless.displayType = platform::RESOURCEDISPLAYTYPE_SERVER;
             n.add(MemoryNetwork::kRoot, commentOnly);
             n.add(MemoryNetwork::kRoot, nameless);
         },
         {"printer room", ""}},
        {"a server under two containers is listed twice",
         [](MemoryNetwork& n) {
             int lab, office;
             twoWorkgroups(n, lab, office);
             const int pc1 = n.addServer(lab, "\\\\PC1");
             n.addServer(office, "\\\\FS3");
             // Places the same node under a second container. Servers are not checked for repeats,
             // so PC1 appears again at its place in the walk, after FS3.
             n.link(office, pc1);
         },
         {"\\\\PC1", "\\\\FS3", "\\\\PC1"}},
        {"an entry that cannot be opened is passed over",
         [](MemoryNetwork& n) {
             int lab, office;
             twoWorkgroups(n, lab, office);
             // Opening LAB fails, so the server inside it is never seen, but the walk carries on
             // with OFFICE.
             n.node(lab).openResult = platform::ERROR_ACCESS_DENIED;
             n.addServer(lab, "\\\\HIDDEN");
             n.addServer(office, "\\\\FS3");
         },
         {"\\\\FS3"}},
        {"any display type but server is walked, a share too",
         [](MemoryNetwork& n) {
             const int share = n.addContainer(MemoryNetwork::kRoot, "\\\\PC9\\ODD", platform::RESOURCEDISPLAYTYPE_SHARE);
             n.addServer(share, "\\\\INSIDE");
         },
         {"\\\\INSIDE"}},
        {"a request failing mid-container ends that container only",
         [](MemoryNetwork& n) {
             int lab, office;
             twoWorkgroups(n, lab, office);
             n.addServer(lab, "\\\\PC1");
             n.addServer(lab, "\\\\PC2");
             // One entry is delivered and the next request fails. PC1 is kept, PC2 is lost, and
             // OFFICE is still walked.
             n.node(lab).failAfter = 1;
             n.node(lab).failCode = 53;
             n.addServer(office, "\\\\FS3");
         },
         {"\\\\PC1", "\\\\FS3"}},
        {"an entry too large for 1888 bytes ends its container",
         [](MemoryNetwork& n) {
             int lab, office;
             twoWorkgroups(n, lab, office);
             n.addServer(lab, "\\\\PC1");
             // The name alone is longer than the 1888 byte buffer, so the entry can't be
             // delivered. PC2 comes after it in the same container and is not reached.
             n.addServer(lab, "\\\\" + std::string(1900, 'X'));
             n.addServer(lab, "\\\\PC2");
             n.addServer(office, "\\\\FS3");
         },
         {"\\\\PC1", "\\\\FS3"}},
        {"a container reported inside itself is not walked again",
         [](MemoryNetwork& n) {
             const int loop = n.addContainer(MemoryNetwork::kRoot, "LOOP");
             n.addServer(loop, "\\\\PC1");
             // The container lists itself between its two servers. The walk has to skip that entry
             // without ending the container, or PC2 would be missing.
             n.link(loop, loop);
             n.addServer(loop, "\\\\PC2");
         },
         {"\\\\PC1", "\\\\PC2"}},
    };
    for (const WalkCase& c : cases) {
        // Network, application and list are new for each row, so counts and names can't carry over
        // from the row before.
        MemoryNetwork network;
        c.build(network);
        ui::HeadlessApplication app;
        TStringList list;
        const platform::NetResource root{};
        EXPECT_EQ(EnumNetServers(network, app, &root, list), c.result) << c.name;
        EXPECT_EQ(list, c.servers) << c.name;
        // Every enumeration that was opened was closed again.
        EXPECT_EQ(network.closes, network.opened) << c.name;
        // Entries are asked for one at a time with a buffer of fixed size, which is what the row
        // with the oversized entry relies on.
        for (std::uint32_t count : network.requestedCounts) EXPECT_EQ(count, 1u) << c.name;
        for (std::uint32_t size : network.requestedSizes) EXPECT_EQ(size, 1888u) << c.name;
    }
}

TEST(EnumNetServers, WithoutANetworkNothingIsOpenedOrClosed) {
    MemoryNetwork network;
    network.node(MemoryNetwork::kRoot).openResult = platform::ERROR_NO_NETWORK;
    ui::HeadlessApplication app;
    // Starts with an entry to show that a failed walk leaves the caller's list as it was.
    TStringList list{"kept"};
    // Passes null where the other tests pass an empty record; both start at the root.
    EXPECT_EQ(EnumNetServers(network, app, nullptr, list), platform::ERROR_NO_NETWORK);
    EXPECT_EQ(network.requests, 0);
    EXPECT_EQ(network.closes, 0);
    // Pumps belong to delivered entries, and here there are none.
    EXPECT_EQ(app.pumps(), 0);
    EXPECT_EQ(list, TStringList{"kept"});
}

TEST(EnumNetServers, OpensWithGlobalScopeForContainersClosesEachAndPumpsTwicePerEntry) {
    MemoryNetwork network;
    int lab, office;
    twoWorkgroups(network, lab, office);
    network.addServer(lab, "\\\\PC1");
    ui::HeadlessApplication app;
    TStringList list{"\\\\OLD"};
    const platform::NetResource root{};
    EXPECT_EQ(EnumNetServers(network, app, &root, list), platform::NO_ERROR);
    // New names are appended after what the list already holds; the walk does not clear it.
    EXPECT_EQ(list, (TStringList{"\\\\OLD", "\\\\PC1"}));
    // PC1 is an entry too, but servers are listed and not opened, so it adds no fifth open.
    ASSERT_EQ(network.opens.size(), 4u); // root, provider, LAB, OFFICE
    for (const auto& open : network.opens) {
        EXPECT_EQ(open.scope, platform::RESOURCE_GLOBALNET);
        EXPECT_EQ(open.type, platform::RESOURCETYPE_ANY);
        EXPECT_EQ(open.usage, platform::RESOURCEUSAGE_CONTAINER);
    }
    EXPECT_EQ(network.closes, 4);
    // Four entries (provider, two workgroups, one server): one pump after each
    // successful request and one before each entry.
    EXPECT_EQ(app.pumps(), 8);
}

TEST(EnumNetServers, HandlersRunInsideTheWalkThroughItsPump) {
    MemoryNetwork network;
    int lab, office;
    twoWorkgroups(network, lab, office);
    network.addServer(lab, "\\\\PC1");
    ui::HeadlessApplication app;
    TStringList list;
    // A value the list can't reach here, so the test also fails if the handler never runs.
    std::size_t seenAtPump3 = 99;
    // Pumps 1 and 2 belong to the provider and 3 follows the request that delivered LAB, so no
    // server has been listed yet. PC1 accounts for pumps 5 and 6.
    app.at(3, [&] { seenAtPump3 = list.size(); });
    const platform::NetResource root{};
    EnumNetServers(network, app, &root, list);
    EXPECT_EQ(seenAtPump3, 0u);
    EXPECT_EQ(list.size(), 1u);
}

} // namespace
