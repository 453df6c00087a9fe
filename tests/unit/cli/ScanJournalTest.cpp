// The journal as the wrapped services fill it during real scans of the main window over
// in-memory fakes, and what the command line makes of it for each result.
#include "app/ScanResult.h"
#include "app/TForm1.h"
#include "platform/JournalledServices.h"
#include "platform/ScanJournal.h"
#include "tests/fakes/FakeServices.h"
#include "ui/headless/HeadlessApplication.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using fakes::MemoryNetwork;
using platform::HostRecord;
using platform::ScanJournal;
using Kind = ScanResult::Kind;

// The type decides whether the share counts as a disk or a printer; the display type is the same
// for both. The remote name must be the full path, server part included.
platform::ResourceRecord share(const std::string& remote, std::uint32_t type) {
    platform::ResourceRecord r;
    r.type = type;
    r.displayType = platform::RESOURCEDISPLAYTYPE_SHARE;
    r.remoteName = remote;
    return r;
}

constexpr std::uint64_t kMarch2024 = 133'537'698'050'000'000; // 2024-03-01T12:30:05Z

// Collects what the command line would write: each result as it is appended.
class Collector : public ui::ControlPeer {
public:
    // Keeps references only, so the list and the journal must outlive the collector.
    Collector(const ui::ListBox& list, const ScanJournal& journal) : list_(list), journal_(journal) {}
    // Runs on a change of any property and does not look at which one. The loop catches up from
    // the last item seen, so a change that appends nothing does nothing, and several items
    // appended at once are all described. Describing must happen here and not after the scan,
    // because the journal answers for the current host and the entry listed last, and both move
    // on.
    void changed(ui::Property) override {
        for (; seen_ < list_.count(); ++seen_) results.push_back(describeResult(std::string(list_.item(seen_)), journal_));
    }
    std::vector<ScanResult> results;

private:
    const ui::ListBox& list_;
    const ScanJournal& journal_;
    // Index of the first list item not yet described. It only grows, so the list is expected to
    // grow too while the collector is attached.
    std::size_t seen_ = 0;
};

// LAB holds PC1 (answers; a disk and a printer), PC2 (silent) and PC3 (no address);
// OFFICE holds FS3 (answers; a disk).
struct JournalledScan {
    // The order matters: the fake network is filled first, then the services are wrapped, then the
    // window is built on the wrapped services, and the collector is attached last so that it sees
    // the results of the scan.
    JournalledScan() {
        auto& n = fakes.network;
        const int provider = n.addContainer(MemoryNetwork::kRoot, "Windows Network", platform::RESOURCEDISPLAYTYPE_NETWORK);
        const int lab = n.addContainer(provider, "LAB");
        n.addServer(lab, "\\\\PC1");
        n.addServer(lab, "\\\\PC2");
        n.addServer(lab, "\\\\PC3");
        n.addServer(n.addContainer(provider, "OFFICE"), "\\\\FS3");
        // PC3 is left out on purpose: its lookup finds nothing, which makes it the host without an
        // address.
        fakes.hosts.hosts = {{"PC1", {{10, 0, 0, 1}}}, {"PC2", {{10, 0, 0, 2}}}, {"FS3", {{10, 0, 0, 3}}}};
        fakes.icmp.answers = {{"10.0.0.1", 84}, {"10.0.0.3", 56}};
        // Shares are registered under the address, while the results are expected under the host
        // name, as in \\PC1\DOCS. The journal has to bring the two together.
        n.addShare("10.0.0.1", share("\\\\10.0.0.1\\DOCS", platform::RESOURCETYPE_DISK));
        n.addShare("10.0.0.1", share("\\\\10.0.0.1\\LASER", platform::RESOURCETYPE_PRINT));
        n.addShare("10.0.0.3", share("\\\\10.0.0.3\\FILES", platform::RESOURCETYPE_DISK));
        auto& f = fakes.folders;
        f.addFile("\\\\PC1\\DOCS", "a.txt");
        // back() is the file added on the line before, so size and time must be set before
        // anything else is added to the folder.
        f.folder("\\\\PC1\\DOCS").entries.back().nFileSize = 16;
        f.folder("\\\\PC1\\DOCS").entries.back().ftLastWriteTime = kMarch2024;
        // A folder whose name matches *.txt, so its kind can't be told from the name and has to
        // come from the listing.
        f.addFolder("\\\\PC1\\DOCS", "archive.txt");
        f.addFolder("\\\\PC1\\DOCS", "sub");
        f.addFile("\\\\PC1\\DOCS\\sub", "b.txt");
        // Larger than 4,294,967,295, so a size cut to 32 bits anywhere on the way would show.
        f.folder("\\\\PC1\\DOCS\\sub").entries.back().nFileSize = 5'000'000'000;
        f.addFile("\\\\FS3\\FILES", "c.txt");
        // Wrapped before the window is built: its echo client keeps the socket it is given.
        platform::journalServices(fakes.services, journal);
        form = std::make_unique<TForm1>(app, fakes.services);
        // Form1 is shared by the whole program and the destructor resets it to null, so only one
        // of these fixtures may be alive at a time.
        Form1 = form.get();
        form->FormCreate(*form);
        // The callback holds this, so the fixture must stay where it was built. It collects hosts
        // whose visit is over; the last host of a scan is not among them.
        journal->hostEnded = [this](const HostRecord& host) { ended.push_back(host); };
        collector = std::make_unique<Collector>(form->ResList, *journal);
        form->ResList.setPeer(collector.get());
    }
    ~JournalledScan() {
        // The list holds a plain pointer to the collector, and the collector is destroyed before
        // the form. Detaching first keeps the form's teardown from calling an object that is gone.
        form->ResList.setPeer(nullptr);
        Form1 = nullptr;
    }
    // The click returns only when the scan is finished, so the tests can read the results straight
    // after it.
    void scan() { app.userClick(form->Button1); }
    const std::vector<ScanResult>& results() const { return collector->results; }

    // Members are destroyed in reverse order. The form uses the application and the services, so
    // both must be declared before it, and the collector that watches its list comes after it.
    fakes::FakeServices fakes;
    ui::HeadlessApplication app;
    std::shared_ptr<ScanJournal> journal = std::make_shared<ScanJournal>();
    std::unique_ptr<TForm1> form;
    std::unique_ptr<Collector> collector;
    std::vector<HostRecord> ended;
};

// A result as one comparable line: path, host, address, share, kind, size, time.
std::string line(const ScanResult& r) {
    // Indexed by the numeric value of the kind, so the order must follow the enumerators. A kind
    // that is added or moved needs the same change here.
    const char* kinds[] = {"disk", "printer", "file", "folder"};
    return r.path + " | " + r.host + " | " + r.address.value_or("-") + " | " + r.share + " | " +
           (r.kind ? kinds[static_cast<int>(*r.kind)] : "-") + " | " + (r.size ? std::to_string(*r.size) : "-") +
           " | " + (r.lastWriteTime ? std::to_string(*r.lastWriteTime) : "-");
}

std::vector<std::string> lines(const std::vector<ScanResult>& results) {
    std::vector<std::string> out;
    out.reserve(results.size());
    for (const ScanResult& r : results) out.push_back(line(r));
    return out;
}

std::string hostLine(const HostRecord& h) {
    // The echo time is checked first because an answered host was also sent an echo. What remains
    // splits into sent without an answer and never sent.
    return h.name + " " + h.address.value_or("no address") + " " +
           (h.echoTime ? "echo" : h.echoSent ? "no echo answer" : "no echo sent");
}

} // namespace

TEST(ScanJournal, EachShareResultGetsItsHostAddressAndKind) {
    JournalledScan s;
    s.app.userSetChecked(s.form->ChDisk, true);
    s.app.userSetChecked(s.form->ChPrinter, true);
    s.scan();
    EXPECT_EQ(lines(s.results()), (std::vector<std::string>{
                                      "\\\\PC1\\DOCS | PC1 | 10.0.0.1 | DOCS | disk | - | -",
                                      "\\\\PC1\\LASER | PC1 | 10.0.0.1 | LASER | printer | - | -",
                                      "\\\\FS3\\FILES | FS3 | 10.0.0.3 | FILES | disk | - | -",
                                  }));
    // PC1 ends when the visit moves to PC2, and so on down the walk. No host follows FS3, so it
    // never ends and is still the current host below.
    std::vector<std::string> hosts;
    for (const HostRecord& h : s.ended) hosts.push_back(hostLine(h));
    EXPECT_EQ(hosts, (std::vector<std::string>{"PC1 10.0.0.1 echo", "PC2 10.0.0.2 no echo answer",
                                               "PC3 no address no echo sent"}));
    ASSERT_NE(s.journal->currentHost(), nullptr);
    EXPECT_EQ(hostLine(*s.journal->currentHost()), "FS3 10.0.0.3 echo");
    // All four servers count as visited, even PC2, which did not answer, and PC3, which had no
    // address.
    EXPECT_EQ(s.journal->serversListed(), 4u);
    EXPECT_EQ(s.journal->hostsVisited(), 4u);
}

TEST(ScanJournal, EachFileResultGetsItsKindSizeAndTime) {
    JournalledScan s;
    s.app.userSetChecked(s.form->ChFile, true);
    s.app.userType(s.form->Edit1, "*.txt");
    s.app.userSetChecked(s.form->ChSub, true);
    s.scan();
    // Folders have no size, so archive.txt shows a dash, while the empty c.txt shows a real 0. A
    // time of zero means unknown, which is why b.txt and c.txt have a dash there.
    EXPECT_EQ(lines(s.results()),
              (std::vector<std::string>{
                  "\\\\PC1\\DOCS\\a.txt | PC1 | 10.0.0.1 | DOCS | file | 16 | " + std::to_string(kMarch2024),
                  "\\\\PC1\\DOCS\\archive.txt | PC1 | 10.0.0.1 | DOCS | folder | - | -",
                  "\\\\PC1\\DOCS\\sub\\b.txt | PC1 | 10.0.0.1 | DOCS | file | 5000000000 | -",
                  "\\\\FS3\\FILES\\c.txt | FS3 | 10.0.0.3 | FILES | file | 0 | -",
              }));
}

TEST(ScanJournal, KeepsTheFirstSmbFailureOfTheHostBeingVisitedByNameOrAddress) {
    ScanJournal journal;
    journal.smbFailed("PC1", platform::SmbFailure::AccessDenied); // before any host: nobody's
    EXPECT_EQ(journal.currentHost(), nullptr);
    journal.hostLookedUp("PC1", "10.0.0.1");
    // PC1 is being visited, so a failure reported for PC2 is dropped. It is not kept for later
    // either: PC2 starts without one below.
    journal.smbFailed("PC2", platform::SmbFailure::NoAnswer);
    EXPECT_FALSE(journal.currentHost()->smbFailure);
    journal.smbFailed("10.0.0.1", platform::SmbFailure::PortClosed);
    // The same host, now by name. The failure reported by address came first and stays.
    journal.smbFailed("PC1", platform::SmbFailure::AccessDenied);
    EXPECT_EQ(journal.currentHost()->smbFailure, platform::SmbFailure::PortClosed);
    journal.hostLookedUp("PC2", std::nullopt);
    EXPECT_FALSE(journal.currentHost()->smbFailure);
}

TEST(ScanJournal, AResultPathFindsOnlyTheEntryListedLast) {
    ScanJournal journal;
    EXPECT_EQ(journal.entry("\\\\PC1\\DOCS\\a.txt"), nullptr);
    // The folder comes with its closing backslash and the name is appended to it, giving
    // \\PC1\DOCS\a.txt. The 3 is the size read back below.
    journal.entryListed("\\\\PC1\\DOCS\\", platform::FindData{"a.txt", 0, 3, 0});
    ASSERT_NE(journal.entry("\\\\PC1\\DOCS\\a.txt"), nullptr);
    EXPECT_EQ(journal.entry("\\\\PC1\\DOCS\\a.txt")->nFileSize, 3u);
    // Near misses, each differing in one way: letter case, a name cut short, a lost separator,
    // another host, a deeper folder. The path has to match exactly.
    for (const char* other : {"\\\\PC1\\DOCS\\A.TXT", "\\\\PC1\\DOCS\\a.tx", "\\\\PC1\\DOCSa.txt",
                              "\\\\PC2\\DOCS\\a.txt", "\\\\PC1\\DOCS\\sub\\a.txt"})
        EXPECT_EQ(journal.entry(other), nullptr) << other;
}
