/*
 * Turns hand-made lists of SMB entries into network resource records and checks which entries
 * survive and how the fields are filled; no server takes part. The tests of the type filter, the
 * record fields and the usage filter share one list of shares, so a new entry there can change the
 * names, positions and counts expected in all three. Workgroups and servers have short lists of
 * their own, made to contain duplicates.
 */
#include "platform/posix/smb/SmbResourceRecords.h"

#include <gtest/gtest.h>

#include <libsmbclient.h>

#include <string>
#include <vector>

using platform::ResourceRecord;
using platform::SmbEntry;

namespace {

// Only DOCS, LASER and PUBLIC are expected to come through, in this order, and the tests index the
// records by it. Names ending in '$' are left out whatever their kind, and so are the IPC and
// COMMS entries.
std::vector<SmbEntry> shares() {
    return {
        {SMBC_FILE_SHARE, "DOCS", "Documents"},
        {SMBC_IPC_SHARE, "IPC$", "IPC Service"},
        {SMBC_PRINTER_SHARE, "LASER", "Laser printer"},
        {SMBC_FILE_SHARE, "DATA$", "hidden"},
        {SMBC_COMMS_SHARE, "COM1", ""},
        {SMBC_FILE_SHARE, "PUBLIC", ""},
        {SMBC_PRINTER_SHARE, "FAX$", ""},
        // What a hostile server may send: names that would reach past the share.
        {SMBC_FILE_SHARE, "..\\WINDOWS", ""},
        {SMBC_PRINTER_SHARE, "LP/1", ""},
        {SMBC_FILE_SHARE, std::string("NU\0L", 4), ""},
        {SMBC_FILE_SHARE, "", ""},
    };
}

std::vector<std::string> remoteNames(const std::vector<ResourceRecord>& records) {
    std::vector<std::string> names;
    names.reserve(records.size());
    for (const ResourceRecord& r : records) names.push_back(r.remoteName.value_or("<none>"));
    return names;
}

TEST(SmbResourceRecords, ListsTheSharesOfTheRequestedTypeAsAddressed) {
    struct Case {
        std::uint32_t type;
        std::vector<std::string> names;
    };
    // The disk and print lists together make up the ANY list. 7 matches none of the three types
    // and gives an empty list, not an unfiltered one.
    const std::vector<Case> cases = {
        {platform::RESOURCETYPE_ANY, {R"(\\198.18.0.11\DOCS)", R"(\\198.18.0.11\LASER)", R"(\\198.18.0.11\PUBLIC)"}},
        {platform::RESOURCETYPE_DISK, {R"(\\198.18.0.11\DOCS)", R"(\\198.18.0.11\PUBLIC)"}},
        {platform::RESOURCETYPE_PRINT, {R"(\\198.18.0.11\LASER)"}},
        {7, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(remoteNames(platform::shareRecords("198.18.0.11", shares(), c.type)), c.names) << "type " << c.type;
}

TEST(SmbResourceRecords, ReadsTheKindOfAShareFromTheLowByteOfItsServerType) {
    struct Case {
        std::uint32_t type;
        unsigned expected;
    };
    // The high bits are flags and must not change the kind: 0x40000001 has the low byte 1 and
    // stays a printer. A low byte with no kind of its own, such as 7, falls to COMMS, which
    // shareRecords leaves out.
    const Case cases[] = {
        {0x00000000, SMBC_FILE_SHARE},    {0x80000000, SMBC_FILE_SHARE},    // C$, ADMIN$
        {0x40000000, SMBC_FILE_SHARE},    {0x02000000, SMBC_FILE_SHARE},    // temporary, cluster
        {0x00000001, SMBC_PRINTER_SHARE}, {0x40000001, SMBC_PRINTER_SHARE}, // a temporary printer too
        {0x00000003, SMBC_IPC_SHARE},     {0x80000003, SMBC_IPC_SHARE},
        {0x00000002, SMBC_COMMS_SHARE},   {0x00000007, SMBC_COMMS_SHARE}, // unknown kinds open nothing
    };
    for (const Case& c : cases) EXPECT_EQ(platform::smbcShareType(c.type), c.expected) << std::hex << c.type;
}

TEST(SmbResourceRecords, ShareRecordsCarryTypeUsageAndComment) {
    const std::vector<ResourceRecord> records = platform::shareRecords("PC1", shares(), platform::RESOURCETYPE_ANY);
    // An ASSERT and not an EXPECT, because the lines below index up to records[2].
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].type, platform::RESOURCETYPE_DISK);
    EXPECT_EQ(records[1].type, platform::RESOURCETYPE_PRINT);
    for (const ResourceRecord& r : records) {
        EXPECT_EQ(r.displayType, platform::RESOURCEDISPLAYTYPE_SHARE);
        EXPECT_EQ(r.usage, platform::RESOURCEUSAGE_CONNECTABLE);
        EXPECT_EQ(r.provider, std::string(platform::SMB_PROVIDER_NAME));
    }
    EXPECT_EQ(records[0].remoteName, R"(\\PC1\DOCS)");
    EXPECT_EQ(records[0].comment, "Documents");
    // PUBLIC came with no comment, and its record carries an empty text.
    EXPECT_EQ(records[2].comment, "");
}

TEST(SmbResourceRecords, ListsEachWorkgroupAndServerOnce) {
    // "lab" repeats "LAB" in another case: names are compared without regard to case, and the
    // first spelling stays.
    const std::vector<SmbEntry> workgroups = {
        {SMBC_WORKGROUP, "LAB", "PC1"}, {SMBC_WORKGROUP, "OFFICE", "FS3"}, {SMBC_WORKGROUP, "lab", "PC2"}};
    const std::vector<ResourceRecord> groups = platform::workgroupRecords(workgroups);
    EXPECT_EQ(remoteNames(groups), (std::vector<std::string>{"LAB", "OFFICE"}));
    for (const ResourceRecord& r : groups) {
        EXPECT_EQ(r.displayType, platform::RESOURCEDISPLAYTYPE_DOMAIN);
        EXPECT_EQ(r.usage, platform::RESOURCEUSAGE_CONTAINER);
    }

    // PC1 comes twice; its first place in the order is kept. Server names gain the leading
    // backslashes in their records, while workgroup names stay bare.
    const std::vector<SmbEntry> servers = {
        {SMBC_SERVER, "PC1", "First PC"}, {SMBC_SERVER, "PC2", ""}, {SMBC_SERVER, "PC1", "First PC"}};
    const std::vector<ResourceRecord> found = platform::serverRecords(servers);
    EXPECT_EQ(remoteNames(found), (std::vector<std::string>{R"(\\PC1)", R"(\\PC2)"}));
    EXPECT_EQ(found[0].displayType, platform::RESOURCEDISPLAYTYPE_SERVER);
    EXPECT_EQ(found[0].comment, "First PC");

    const ResourceRecord provider = platform::providerRecord();
    EXPECT_EQ(provider.displayType, platform::RESOURCEDISPLAYTYPE_NETWORK);
    // The provider's record stands for the provider itself, so both names have to agree.
    EXPECT_EQ(provider.remoteName, provider.provider);
}

TEST(SmbResourceRecords, KeepsTheRecordsOfTheRequestedUsage) {
    // One server, which is a container, and two disk shares, which are connectable: every count
    // below comes from this 1 + 2.
    std::vector<ResourceRecord> mixed = platform::serverRecords({{SMBC_SERVER, "PC1", ""}});
    const std::vector<ResourceRecord> disks = platform::shareRecords("PC1", shares(), platform::RESOURCETYPE_DISK);
    mixed.insert(mixed.end(), disks.begin(), disks.end());
    // Usage 0 means no filter, not "records without usage".
    EXPECT_EQ(platform::withUsage(mixed, 0).size(), 3u);
    EXPECT_EQ(remoteNames(platform::withUsage(mixed, platform::RESOURCEUSAGE_CONTAINER)),
              (std::vector<std::string>{R"(\\PC1)"}));
    EXPECT_EQ(platform::withUsage(mixed, platform::RESOURCEUSAGE_CONNECTABLE).size(), 2u);
    // Combined bits ask for either one. No record here has both, so a filter that wanted all the
    // bits would return nothing.
    EXPECT_EQ(platform::withUsage(mixed, platform::RESOURCEUSAGE_CONNECTABLE | platform::RESOURCEUSAGE_CONTAINER).size(),
              3u);
}

} // namespace
