/*
 * Checks how classifyContainer tells from a resource record whether it names the root, a provider,
 * a workgroup, a server, something that is no container, or nothing known. A helper builds each
 * input from the display type, remote name and provider, and a table pairs it with the expected
 * result. One loop runs the whole table, and a null record is checked after it.
 */
#include "platform/posix/smb/NetContainer.h"

#include <gtest/gtest.h>

#include <vector>

using platform::ContainerKind;
using platform::NetResource;
using platform::NetSource;

namespace {

// The provider names that the table expects to be recognised, each tied to its own source. Any
// other, such as "Web Client Network", has to give Unknown, even on a record that looks like a
// workgroup.
constexpr const char* kProvider = "Windows Network (SMB)";
constexpr const char* kWsd = "WS-Discovery";
constexpr const char* kDnsSd = "DNS-SD";

// A provider left out stays null in the record, which is a case of its own: "LAB" without a
// provider still counts as a workgroup.
NetResource record(std::uint32_t displayType, const char* remote, const char* provider = nullptr) {
    NetResource r;
    r.dwScope = platform::RESOURCE_GLOBALNET;
    r.dwDisplayType = displayType;
    r.lpRemoteName = remote;
    r.lpProvider = provider;
    return r;
}

TEST(NetContainer, TellsWhatARecordNames) {
    struct Case {
        const char* what;
        NetResource container;
        ContainerKind kind;
        const char* name;
        // Rows that expect a different source have to name it.
        NetSource source = NetSource::BrowseList;
    };
    const std::vector<Case> cases = {
        {"all-zero record", NetResource{}, ContainerKind::Root, ""},
        {"provider record", record(6, kProvider, kProvider), ContainerKind::Provider, ""},
        {"provider named by provider alone", record(0, nullptr, kProvider), ContainerKind::Provider, ""},
        {"another provider", record(6, "Web Client Network", "Web Client Network"), ContainerKind::Unknown, ""},
        {"WS-Discovery", record(6, kWsd, kWsd), ContainerKind::Provider, "", NetSource::WsDiscovery},
        {"DNS-SD by provider alone", record(0, nullptr, kDnsSd), ContainerKind::Provider, "", NetSource::DnsSd},
        {"workgroup", record(1, "LAB", kProvider), ContainerKind::Workgroup, "LAB"},
        {"workgroup without provider", record(1, "LAB"), ContainerKind::Workgroup, "LAB"},
        {"the same workgroup from WS-Discovery", record(1, "LAB", kWsd), ContainerKind::Workgroup, "LAB",
         NetSource::WsDiscovery},
        {"DNS-SD's domain", record(1, "local", kDnsSd), ContainerKind::Workgroup, "local", NetSource::DnsSd},
        {"a workgroup of another provider", record(1, "LAB", "Web Client Network"), ContainerKind::Unknown, ""},
        {"server by name", record(2, R"(\\PC1)", kProvider), ContainerKind::Server, "PC1"},
        {"host by address, as the share enumeration opens it", record(0, R"(\\198.18.0.11)"), ContainerKind::Server,
         "198.18.0.11"},
        {"trailing backslash", record(0, R"(\\PC1\)"), ContainerKind::Server, "PC1"},
        {"share record", record(3, R"(\\PC1\DOCS)", kProvider), ContainerKind::NotContainer, ""},
        {"share path with generic type", record(0, R"(\\PC1\DOCS)"), ContainerKind::NotContainer, ""},
        {"folder path", record(0, R"(\\PC1\DOCS\2004)"), ContainerKind::NotContainer, ""},
        {"no host", record(0, R"(\\)"), ContainerKind::Unknown, ""},
        {"not a UNC name", record(0, "PC1"), ContainerKind::Unknown, ""},
        {"three backslashes", record(0, R"(\\\PC1)"), ContainerKind::Unknown, ""},
    };
    for (const Case& c : cases) {
        const platform::NetContainer found = platform::classifyContainer(&c.container);
        EXPECT_EQ(found.kind, c.kind) << c.what;
        EXPECT_EQ(found.name, c.name) << c.what;
        // For the other kinds the source is not compared, so the default in their rows promises
        // nothing.
        if (c.kind == ContainerKind::Provider || c.kind == ContainerKind::Workgroup) {
            EXPECT_EQ(found.source, c.source) << c.what;
        }
    }
    // No record at all means the same as the all-zero record in the table.
    EXPECT_EQ(platform::classifyContainer(nullptr).kind, ContainerKind::Root);
}

} // namespace
