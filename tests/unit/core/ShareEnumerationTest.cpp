/*
 * Calls EnumShares on its own, without a lookup, probe or network walk, and checks what it asks of
 * the fake network and what it adds to ResList. The ticked boxes decide ResType, which goes into
 * the open call; the records read back are then listed under the host name, or searched when files
 * are ticked. The caller supplies the host name, the address and a buffer that can be reused from
 * one host to the next.
 */
#include "tests/unit/core/FormFixture.h"

#include <optional>
#include <string>
#include <vector>

namespace {

using Entries = std::vector<std::string>;

platform::ResourceRecord share(const std::string& remote, std::uint32_t type = platform::RESOURCETYPE_DISK) {
    platform::ResourceRecord r;
    r.type = type;
    r.displayType = platform::RESOURCEDISPLAYTYPE_SHARE;
    r.remoteName = remote;
    return r;
}

// Ticks the boxes directly, without the rules that keep files exclusive.
void tick(TForm1& f, bool disk, bool printer, bool file) {
    for (auto [box, on] : {std::pair{&f.ChDisk, disk}, {&f.ChPrinter, printer}, {&f.ChFile, file}}) {
        // The handler is put aside while the box changes and restored after it. A moved-from
        // object need not be empty, so it is also set to null.
        ui::Handler rules = std::move(box->OnClick);
        box->OnClick = nullptr;
        box->setChecked(on);
        box->OnClick = std::move(rules);
    }
}

TEST(ShareEnumeration, ResTypeFollowsTheBoxesAndKeepsItsValueWhenNoneIsTicked) {
    // Files win over the other boxes and give 1, like disks alone; disks with printers give 0 and
    // printers alone 2. The start value 7 matches none of these, so an unwritten field shows.
    const struct {
        bool disk, printer, file;
        std::int32_t before, after;
    } cases[] = {
        {true, true, false, 7, 0},  {true, false, false, 7, 1}, {false, true, false, 7, 2},
        {false, false, true, 7, 1}, {true, true, true, 7, 1},   {false, true, true, 7, 1},
        {false, false, false, 7, 7}, {false, false, false, 2, 2},
    };
    for (const auto& c : cases) {
        FormHarness h;
        tick(h.form, c.disk, c.printer, c.file);
        h.form.ResType = c.before;
        std::vector<unsigned char> buffer;
        h.form.EnumShares("PC1", "10.0.0.1", buffer);
        EXPECT_EQ(h.form.ResType, c.after) << c.disk << c.printer << c.file << " from " << c.before;
        ASSERT_EQ(h.fakes.network.opens.size(), 1u);
        EXPECT_EQ(h.fakes.network.opens[0].type, static_cast<std::uint32_t>(c.after));
        EXPECT_EQ(h.fakes.network.opens[0].scope, platform::RESOURCE_GLOBALNET);
        EXPECT_EQ(h.fakes.network.opens[0].usage, 3u);
        // The host is opened by its address, not its name.
        EXPECT_EQ(h.fakes.network.opens[0].remoteName, "\\\\10.0.0.1");
    }
}

TEST(ShareEnumeration, ResultPathsNameTheHostInPlaceOfItsAddress) {
    const struct {
        const char* name;
        std::optional<std::string> remote;
        std::string entry;
    } cases[] = {
        {"share", "\\\\10.0.0.1\\DOCS", "\\\\PC1\\DOCS"},
        {"no address prefix: two host parts", "\\\\OTHER\\X", "\\\\PC1\\\\OTHER\\X"},
        {"no remote name: the host alone", std::nullopt, "\\\\PC1"},
        {"the prefix twice", "\\\\10.0.0.1\\a\\\\10.0.0.1b", "\\\\PC1\\ab"},
        {"Cyrillic and spaces kept", "\\\\10.0.0.1\\Общие папки", "\\\\PC1\\Общие папки"},
    };
    for (const auto& c : cases) {
        FormHarness h;
        platform::ResourceRecord r = share("");
        r.remoteName = c.remote;
        h.fakes.network.addShare("10.0.0.1", r);
        tick(h.form, true, false, false);
        std::vector<unsigned char> buffer;
        h.form.EnumShares("PC1", "10.0.0.1", buffer);
        EXPECT_EQ(h.results(), Entries{c.entry}) << c.name;
    }
}

TEST(ShareEnumeration, ReadsInBatchesOfAtMost2000RecordsAnd64000Bytes) {
    FormHarness h;
    for (int i = 0; i < 2100; ++i) h.fakes.network.addShare("10.0.0.1", share("\\\\10.0.0.1\\S" + std::to_string(i)));
    tick(h.form, true, true, false);
    std::vector<unsigned char> buffer;
    h.form.EnumShares("PC1", "10.0.0.1", buffer);
    ASSERT_EQ(h.form.ResList.count(), 2100u);
    EXPECT_EQ(h.form.ResList.item(2099), "\\\\PC1\\S2099");
    // One batch holds at most 2000 of the 2100 records, so two are needed for data and one more to
    // learn that none are left. The byte limit may add others.
    EXPECT_GE(h.fakes.network.requests, 3);
    for (std::uint32_t count : h.fakes.network.requestedCounts) EXPECT_EQ(count, 2000u);
    for (std::uint32_t size : h.fakes.network.requestedSizes) EXPECT_EQ(size, 64000u);
    EXPECT_EQ(h.fakes.network.closes, 1);
}

TEST(ShareEnumeration, FailuresAreSilentAndKeepWhatWasListed) {
    FormHarness h;
    h.fakes.network.failHost("10.0.0.9", platform::ERROR_BAD_NETPATH);
    for (const char* s : {"A", "B", "C"}) h.fakes.network.addShare("10.0.0.1", share(std::string("\\\\10.0.0.1\\") + s));
    // A and B are delivered before the error, so they stay listed and C is lost.
    h.fakes.network.breakHostAfter("10.0.0.1", 2, 59);
    tick(h.form, true, false, false);
    std::vector<unsigned char> buffer;
    h.form.EnumShares("PC9", "10.0.0.9", buffer);
    h.form.EnumShares("PC1", "10.0.0.1", buffer);
    EXPECT_EQ(h.results(), (Entries{"\\\\PC1\\A", "\\\\PC1\\B"}));
    EXPECT_TRUE(h.app.boxes().empty());
    EXPECT_EQ(h.form.Label2.caption(), "");
}

TEST(ShareEnumeration, WithFilesTickedEachShareIsSearchedInsteadOfListed) {
    FormHarness h;
    h.fakes.network.addShare("10.0.0.1", share("\\\\10.0.0.1\\DOCS"));
    h.fakes.network.addShare("10.0.0.1", share("\\\\10.0.0.1\\PUBLIC"));
    h.fakes.folders.addFile("\\\\PC1\\DOCS", "a.txt");
    h.fakes.folders.addFile("\\\\PC1\\PUBLIC", "b.txt");
    h.app.userSetChecked(h.form.ChFile, true);
    h.app.userType(h.form.Edit1, "*.txt");
    std::vector<unsigned char> buffer;
    h.form.EnumShares("PC1", "10.0.0.1", buffer);
    EXPECT_EQ(h.results(), (Entries{"\\\\PC1\\DOCS\\a.txt", "\\\\PC1\\PUBLIC\\b.txt"}));
    // The label keeps the last share searched; EnumShares does not clear it.
    EXPECT_EQ(h.form.Label2.caption(), "\\\\PC1\\PUBLIC");
    EXPECT_EQ(h.fakes.network.opens[0].type, platform::RESOURCETYPE_DISK);
}

} // namespace
