/*
 * Runs whole scans from a click on Button1 over a small fake network and checks the listed
 * results, the hosts asked, the probes sent and the button state. A run first walks the network
 * for servers, then takes the hosts in turn through name lookup, probe and share listing. The
 * message pump is the clock: a callback set for a given pump runs inside the scan, so a click made
 * there stops or restarts it from within. The button caption tells idle from running, by
 * comparison with texts 1 and 2.
 */
#include "tests/unit/core/FormFixture.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Entries = std::vector<std::string>;
using fakes::MemoryNetwork;

platform::ResourceRecord share(const std::string& remote, std::uint32_t type) {
    platform::ResourceRecord r;
    r.type = type;
    r.displayType = platform::RESOURCEDISPLAYTYPE_SHARE;
    r.remoteName = remote;
    return r;
}

// Network: LAB holds PC1 (answers), PC2 (silent), PC3 (does not resolve); OFFICE holds
// FS3, whose probe comes back as "unreachable", which counts as an answer.
// The walk pumps 1 + 7 * 2 + 1 times; the host loop then pumps at 17, 18, 19, 20.
struct ScanHarness : FormHarness {
    explicit ScanHarness(bool load = true) : FormHarness(load) {
        auto& n = fakes.network;
        // The provider, two groups and four servers are the seven nodes in the pump count above;
        // adding one moves the later pump numbers.
        const int provider = n.addContainer(MemoryNetwork::kRoot, "Windows Network", platform::RESOURCEDISPLAYTYPE_NETWORK);
        const int lab = n.addContainer(provider, "LAB");
        n.addServer(lab, "\\\\PC1");
        n.addServer(lab, "\\\\PC2");
        n.addServer(lab, "\\\\PC3");
        const int office = n.addContainer(provider, "OFFICE");
        n.addServer(office, "\\\\FS3");
        // PC3 is left out here and so does not resolve, while PC2 resolves but has no entry in the
        // answers below.
        fakes.hosts.hosts = {{"PC1", {{10, 0, 0, 1}}}, {"PC2", {{10, 0, 0, 2}}}, {"FS3", {{10, 0, 0, 3}}}};
        fakes.icmp.answers = {{"10.0.0.1", 84}, {"10.0.0.3", 56}};
        n.addShare("10.0.0.1", share("\\\\10.0.0.1\\DOCS", platform::RESOURCETYPE_DISK));
        n.addShare("10.0.0.1", share("\\\\10.0.0.1\\LASER", platform::RESOURCETYPE_PRINT));
        n.addShare("10.0.0.3", share("\\\\10.0.0.3\\FILES", platform::RESOURCETYPE_DISK));
        // Folders are keyed by host name and shares by address, because files are searched under
        // the rewritten path.
        fakes.folders.addFile("\\\\PC1\\DOCS", "a.txt");
        fakes.folders.addFolder("\\\\PC1\\DOCS", "sub");
        fakes.folders.addFile("\\\\PC1\\DOCS\\sub", "b.txt");
        fakes.folders.addFile("\\\\FS3\\FILES", "c.txt");
    }
    void click() { app.userClick(form.Button1); }
    // Both states compare with the loaded texts instead of fixed words. A state half way between
    // is neither idle nor running.
    bool idle() const {
        return form.Button1.caption() == form.LangText[1] && form.Button2.enabled() && form.GroupBox1.enabled() &&
               form.ChDisk.enabled() && form.ChPrinter.enabled();
    }
    bool running() const {
        return form.Button1.caption() == form.LangText[2] && !form.Button2.enabled() && !form.GroupBox1.enabled() &&
               !form.ChDisk.enabled() && !form.ChPrinter.enabled();
    }
};

TEST(Scan, NothingTickedShowsText10AndChangesNothingElse) {
    ScanHarness h;
    h.form.ResList.add("\\\\OLD\\X");
    h.click();
    EXPECT_EQ(h.boxTexts(), Entries{"Tick disks, printers or files first."});
    EXPECT_EQ(h.results(), Entries{"\\\\OLD\\X"});
    EXPECT_TRUE(h.idle());
    EXPECT_EQ(h.form.Label1.caption(), "");
    EXPECT_TRUE(h.fakes.network.opens.empty());
}

TEST(Scan, ListsTheSharesOfEveryHostThatAnswersByHostName) {
    ScanHarness h;
    h.form.ResList.add("\\\\OLD\\X");
    h.app.userSetChecked(h.form.ChDisk, true);
    h.app.userSetChecked(h.form.ChPrinter, true);
    std::vector<std::string> runningAtPump17;
    // Pump 17 is the first of the host loop: the walk is over, but no host has been probed, so the
    // browsing line still stands.
    h.app.at(17, [&] {
        runningAtPump17 = {h.form.Button1.caption(), h.form.Label1.caption(), h.running() ? "running" : "not"};
    });
    h.click();
    EXPECT_EQ(runningAtPump17, (Entries{"Stop", "Browsing the network...", "running"}));
    EXPECT_EQ(h.results(), (Entries{"\\\\PC1\\DOCS", "\\\\PC1\\LASER", "\\\\FS3\\FILES"}));
    EXPECT_EQ(h.fakes.hosts.asked, (Entries{"PC1", "PC2", "PC3", "FS3"}));
    // Four names are looked up but only three are probed, since PC3 has no address.
    ASSERT_EQ(h.fakes.icmp.requests.size(), 3u);
    EXPECT_EQ(h.fakes.icmp.requests[0].host, "10.0.0.1");
    EXPECT_EQ(h.fakes.icmp.requests[0].timeoutMs, 100);
    EXPECT_EQ(h.form.IdIcmpClient1.Port, 1234);
    EXPECT_TRUE(h.idle());
    EXPECT_EQ(h.form.Label1.caption(), "Scan finished");
    EXPECT_EQ(h.form.Label2.caption(), "");
    EXPECT_EQ(h.app.pumps(), 20);
    EXPECT_TRUE(h.app.boxes().empty());
}

TEST(Scan, ShowsTheProbingLineForResolvedHostsOnly) {
    ScanHarness h;
    h.app.userSetChecked(h.form.ChDisk, true);
    std::vector<std::string> label1;
    // The pump comes before its host is handled, so pump 18 still shows PC1 and pump 19 shows PC2.
    // The line for FS3 is set after the last pump and is not seen here.
    for (int pump = 18; pump <= 20; ++pump) h.app.at(pump, [&] { label1.push_back(h.form.Label1.caption()); });
    h.click();
    // PC3 does not resolve: the line still shows PC2 at the pump of FS3.
    EXPECT_EQ(label1, (Entries{"Probing PC1", "Probing PC2", "Probing PC2"}));
}

TEST(Scan, ConsecutiveProbesCarryConsecutiveSequenceNumbers) {
    ScanHarness h;
    h.app.userSetChecked(h.form.ChDisk, true);
    h.click();
    h.click();
    ASSERT_EQ(h.fakes.icmp.requests.size(), 6u);
    // Comparing neighbours across both runs of three probes makes the starting value irrelevant.
    // The cast lets 65535 be followed by 0.
    for (std::size_t i = 1; i < 6; ++i)
        EXPECT_EQ(h.fakes.icmp.requests[i].sequence, static_cast<std::uint16_t>(h.fakes.icmp.requests[i - 1].sequence + 1));
}

TEST(Scan, StopInTheHostLoopEndsBeforeTheNextHost) {
    ScanHarness h;
    h.app.userSetChecked(h.form.ChDisk, true);
    bool idleAtOnce = false;
    // Pump 18 falls between PC1 and PC2. The inner click must set the idle state itself, before
    // the outer click has returned.
    h.app.at(18, [&] {
        h.click();
        idleAtOnce = h.idle() && h.form.Label1.caption() == "Scan finished" && h.form.Label2.caption().empty();
    });
    h.click();
    EXPECT_TRUE(idleAtOnce);
    EXPECT_EQ(h.fakes.hosts.asked, Entries{"PC1"});
    EXPECT_EQ(h.results(), Entries{"\\\\PC1\\DOCS"});
    EXPECT_TRUE(h.idle());
}

TEST(Scan, StopDuringTheWalkKeepsOldResultsAndVisitsNoHost) {
    ScanHarness h;
    h.form.ResList.add("\\\\OLD\\X");
    h.app.userSetChecked(h.form.ChDisk, true);
    // Pump 5 lies within the walk, before the list is cleared for new results.
    h.app.at(5, [&] { h.click(); });
    h.click();
    EXPECT_EQ(h.results(), Entries{"\\\\OLD\\X"});
    EXPECT_TRUE(h.fakes.hosts.asked.empty());
    EXPECT_EQ(h.fakes.network.opens.size(), 4u); // the walk still ran to its end
    EXPECT_TRUE(h.idle());
}

// A file search of PC1 (DOCS: a.txt, sub\b.txt; PUBLIC: d.txt) and FS3. The walk of
// DOCS pumps at 18 (after a.txt) and 19 (inside sub, after b.txt). A stop ends the run's
// work at its next pump: nothing is appended after the button is idle again, and a run
// started from that pump holds its own rows only.
TEST(Scan, AStopEndsTheHostsWorkAtTheNextPump) {
    struct Case {
        const char* name;
        int pump;
        int clicks;
        Entries results;
        Entries asked;
    };
    // Two clicks stop the run and start another inside the callback. At pump 18 PC1 has already
    // been asked, so it appears once for each run; a restart during the walk asks it once, because
    // the first run had not reached a host.
    const Entries full{"\\\\PC1\\DOCS\\a.txt", "\\\\PC1\\DOCS\\sub\\b.txt", "\\\\PC1\\PUBLIC\\d.txt",
                       "\\\\FS3\\FILES\\c.txt"};
    const Case cases[] = {
        {"stop during the walk keeps the old results", 5, 1, {"\\\\OLD\\X"}, {}},
        {"stop in the top folder's walk", 18, 1, {"\\\\PC1\\DOCS\\a.txt"}, {"PC1"}},
        {"stop in a subfolder skips the host's other shares", 19, 1,
         {"\\\\PC1\\DOCS\\a.txt", "\\\\PC1\\DOCS\\sub\\b.txt"}, {"PC1"}},
        {"stop then scan in the walk of a share", 18, 2, full, {"PC1", "PC1", "PC2", "PC3", "FS3"}},
        {"stop then scan in the network walk", 5, 2, full, {"PC1", "PC2", "PC3", "FS3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScanHarness h;
        h.fakes.network.addShare("10.0.0.1", share("\\\\10.0.0.1\\PUBLIC", platform::RESOURCETYPE_DISK));
        h.fakes.folders.addFile("\\\\PC1\\PUBLIC", "d.txt");
        h.form.ResList.add("\\\\OLD\\X");
        h.app.userSetChecked(h.form.ChFile, true);
        h.app.userType(h.form.Edit1, "*.txt");
        h.app.userSetChecked(h.form.ChSub, true);
        Entries atStop;
        h.app.at(c.pump, [&] {
            for (int i = 0; i < c.clicks; ++i) h.click();
            atStop = h.results();
        });
        h.click();
        EXPECT_EQ(h.results(), c.results);
        // With two clicks atStop is read after the second run has returned, so only the single
        // stop marks the moment at which the list must freeze.
        if (c.clicks == 1) {
            EXPECT_EQ(atStop, c.results) << "nothing appended after the stop";
        }
        EXPECT_EQ(h.fakes.hosts.asked, c.asked);
        EXPECT_TRUE(h.idle());
        EXPECT_EQ(h.form.Label1.caption(), "Scan finished");
    }
}

// A run started from a stopped run's pump that ends in an error report leaves the
// caption at running; the stopped run still appends nothing to the new run's list and
// visits no further host.
TEST(Scan, ARunThatReplacedAStoppedOneKeepsItsListWhenItEndsInAnError) {
    ScanHarness h;
    h.app.userSetChecked(h.form.ChFile, true);
    h.app.userType(h.form.Edit1, "*.txt");
    h.app.userSetChecked(h.form.ChSub, true);
    h.app.at(18, [&] {
        h.click();
        // Set between the clicks, so the first run's probe of PC1 succeeds and the second run's
        // fails.
        h.fakes.icmp.before = [](const platform::EchoRequest&) { throw std::runtime_error("Cannot allocate socket."); };
        h.click();
    });
    h.click();
    EXPECT_EQ(h.boxTexts(), Entries{"Cannot allocate socket."});
    EXPECT_TRUE(h.results().empty());
    EXPECT_EQ(h.fakes.hosts.asked, (Entries{"PC1", "PC1"}));
}

TEST(Scan, AnEmptyNetworkClearsTheListAndEndsAtOnce) {
    ScanHarness h;
    // The failure comes as a result code and counts as a network without servers; an exception
    // during the walk is what brings up text 11.
    h.fakes.network.node(MemoryNetwork::kRoot).openResult = platform::ERROR_NO_NETWORK;
    h.form.ResList.add("\\\\OLD\\X");
    h.app.userSetChecked(h.form.ChPrinter, true);
    h.click();
    EXPECT_TRUE(h.results().empty());
    EXPECT_EQ(h.form.Label1.caption(), "Scan finished");
    EXPECT_TRUE(h.idle());
    EXPECT_TRUE(h.app.boxes().empty());
}

TEST(Scan, AFailedWalkSaysText11AndGoesOnWithNoServers) {
    ScanHarness h;
    h.form.ResList.add("\\\\OLD\\X");
    h.app.userSetChecked(h.form.ChDisk, true);
    // Thrown from a pump inside the walk and caught within the run, which goes on with an empty
    // server list, clears the old row and ends idle.
    h.app.at(4, [] { throw std::bad_alloc(); });
    h.click();
    EXPECT_EQ(h.boxTexts(), Entries{"The network could not be browsed."});
    EXPECT_TRUE(h.results().empty());
    EXPECT_TRUE(h.fakes.hosts.asked.empty());
    EXPECT_TRUE(h.idle());
}

TEST(Scan, AProbeFailureLeavesTheRunningStateUntilTheNextClick) {
    ScanHarness h;
    h.app.userSetChecked(h.form.ChDisk, true);
    // Unlike a failed walk, this exception leaves the run altogether, so the steps that restore
    // the idle state are skipped.
    h.fakes.icmp.before = [](const platform::EchoRequest&) { throw std::runtime_error("Cannot allocate socket."); };
    h.click();
    ASSERT_EQ(h.app.boxes().size(), 1u);
    EXPECT_EQ(h.app.boxes()[0].kind, ui::HeadlessApplication::Box::Kind::ErrorReport);
    EXPECT_EQ(h.app.boxes()[0].text, "Cannot allocate socket.");
    EXPECT_TRUE(h.running());
    EXPECT_EQ(h.form.Label1.caption(), "Probing PC1");
    // The caption still reads as running, so this click counts as a stop: it restores the idle
    // state without asking a host again.
    h.click();
    EXPECT_TRUE(h.idle());
    EXPECT_EQ(h.form.Label1.caption(), "Scan finished");
    EXPECT_EQ(h.fakes.hosts.asked, Entries{"PC1"});
}

TEST(Scan, WithoutTextsTheFirstRunVisitsNoHostAndLaterClicksOnlyStop) {
    ScanHarness h(false);
    h.fakes.language.strings.reset();
    h.form.FormCreate(h.form);
    // Drops the load message, so the last check sees only boxes from the clicks.
    h.app.clearBoxes();
    h.form.ResList.add("\\\\OLD\\X");
    h.app.userSetChecked(h.form.ChDisk, true);
    // The built-in caption differs from the empty text 2, so this click starts a run. The caption
    // then becomes empty, which matches texts 1 and 2 alike, and the next click is taken as a
    // stop.
    h.click();
    EXPECT_EQ(h.form.Button1.caption(), "");
    EXPECT_TRUE(h.results().empty());
    EXPECT_TRUE(h.fakes.hosts.asked.empty());
    const std::size_t opens = h.fakes.network.opens.size();
    h.click();
    EXPECT_EQ(h.fakes.network.opens.size(), opens);
    EXPECT_TRUE(h.app.boxes().empty());
}

TEST(Scan, EqualTexts1And2MeanNoRunCanStart) {
    ScanHarness h(false);
    (*h.fakes.language.strings)[2] = "Scan";
    h.form.FormCreate(h.form);
    h.app.userSetChecked(h.form.ChDisk, true);
    // Text 1 is also Scan, so the idle button already looks like a running one and both clicks are
    // stops.
    h.click();
    h.click();
    EXPECT_TRUE(h.fakes.network.opens.empty());
    EXPECT_EQ(h.form.Button1.caption(), "Scan");
    EXPECT_EQ(h.form.Label1.caption(), "Scan finished");
}

TEST(Scan, AFullResultListEndsTheRunInTheRunningState) {
    ScanHarness h;
    // DOCS fills the single place and adding LASER fails; that exception ends the run before the
    // idle state is restored.
    h.form.ResList.setCapacity(1);
    h.app.userSetChecked(h.form.ChDisk, true);
    h.app.userSetChecked(h.form.ChPrinter, true);
    h.click();
    EXPECT_EQ(h.results(), Entries{"\\\\PC1\\DOCS"});
    EXPECT_EQ(h.boxTexts(), Entries{"Unable to insert a line."});
    EXPECT_TRUE(h.running());
}

} // namespace
