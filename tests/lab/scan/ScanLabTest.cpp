// The scan with the real Linux services against the lab's Samba servers.
#include "app/TForm1.h"
#include "platform/PlatformServices.h"
#include "ui/headless/HeadlessApplication.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// The ASSERT leaves this helper only: after a failed command the calling test still runs on,
// already marked as failed.
void lab(const std::string& command) {
    const std::string line = std::string(VARNOLET_LAB_SCRIPT) + " " + command;
    ASSERT_EQ(std::system(line.c_str()), 0) << line;
}

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The form is built from `app` and `services`, so both are declared before it and outlive it. The
// global Form1 points at the form from before FormCreate until the destructor clears it.
struct LabScan {
    LabScan() : services(platform::makePlatformServices()), form(app, services) {
        app.setTitle("Varnolet");
        Form1 = &form;
        form.FormCreate(form);
    }
    ~LabScan() { Form1 = nullptr; }
    std::vector<std::string> results() const {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < form.ResList.count(); ++i) out.emplace_back(form.ResList.item(i));
        return out;
    }
    ui::HeadlessApplication app;
    platform::PlatformServices services;
    TForm1 form;
};

// A share whose server goes away in the middle of its search ends that host's work
// quietly; what was found stays, and the other hosts are searched as usual.
TEST(ScanLab, AServerStoppedMidSearchKeepsWhatWasFoundAndTheScanGoesOn) {
    LabScan s;
    s.app.userSetChecked(s.form.ChFile, true);
    s.app.userType(s.form.Edit1, "*");
    s.app.userSetChecked(s.form.ChSub, true);

    std::size_t foundBeforeStop = 0;
    // Posts itself again after each look, so it keeps watching the form while the click below runs
    // the scan.
    std::function<void()> watch = [&] {
        // The zero check makes the stop happen once. Waiting for three results makes sure there is
        // something to keep, and that the count stored is not zero.
        if (foundBeforeStop == 0 && startsWith(s.form.Label2.caption(), "\\\\PC1\\DOCS") &&
            s.form.ResList.count() >= 3) {
            foundBeforeStop = s.form.ResList.count();
            lab("stop-smbd PC1");
        }
        s.app.post(watch);
    };
    s.app.post(watch);

    const auto started = std::chrono::steady_clock::now();
    s.app.userClick(s.form.Button1);
    const auto took = std::chrono::steady_clock::now() - started;
    // The server is started again before the first ASSERT, which could otherwise end the test and
    // leave PC1 down for later tests.
    lab("start-smbd PC1");

    ASSERT_GT(foundBeforeStop, 0u) << "the search of \\\\PC1\\DOCS was never seen";
    const std::vector<std::string> found = s.results();
    std::size_t fromPC1 = 0, fromFS3 = 0;
    for (const std::string& r : found) {
        fromPC1 += startsWith(r, "\\\\PC1\\");
        fromFS3 += startsWith(r, "\\\\FS3\\");
    }
    // At least, not exactly: results may still arrive between the count and the moment the server
    // is gone.
    EXPECT_GE(fromPC1, foundBeforeStop);
    EXPECT_LT(fromPC1, fromFS3) << "PC1's search went on after its server stopped";
    EXPECT_GT(fromFS3, 20u);
    EXPECT_LT(took, std::chrono::seconds(60));
    EXPECT_TRUE(s.app.boxes().empty());
    EXPECT_EQ(s.form.Label1.caption(), s.form.LangText[8]);
    EXPECT_EQ(s.form.Button1.caption(), s.form.LangText[1]);
}

// A stop click given while the second host is listed ends the scan before the third.
TEST(ScanLab, AStopClickEndsTheScanBeforeTheNextHost) {
    LabScan s;
    s.app.userSetChecked(s.form.ChDisk, true);
    const std::string prefix = s.form.LangText[7] + " ";
    std::vector<std::string> probed;
    bool stopped = false;
    std::function<void()> watch = [&] {
        const std::string& line = s.form.Label1.caption();
        // The caption is seen many times for one host, so a host is added only when it differs
        // from the last one.
        if (startsWith(line, prefix) && (probed.empty() || probed.back() != line.substr(prefix.size())))
            probed.push_back(line.substr(prefix.size()));
        if (probed.size() == 2 && !stopped) {
            stopped = true;
            // This click comes while the first click on the same button is still being handled.
            // The watcher then returns without posting itself again.
            s.app.userClick(s.form.Button1);
            return;
        }
        s.app.post(watch);
    };
    s.app.post(watch);
    s.app.userClick(s.form.Button1);

    ASSERT_TRUE(stopped);
    std::vector<std::string> listedHosts;
    for (const std::string& r : s.results()) {
        // Takes the host out of a result: in \\PC1\DOCS the next backslash is at 5, so 3
        // characters from 2 give PC1.
        const std::string host = r.substr(2, r.find('\\', 2) - 2);
        if (listedHosts.empty() || listedHosts.back() != host) listedHosts.push_back(host);
    }
    // Holds only if both probed hosts gave results, in the order they were probed, and no third
    // host did.
    EXPECT_EQ(listedHosts, probed);
    EXPECT_EQ(s.form.Label1.caption(), s.form.LangText[8]);
    EXPECT_EQ(s.form.Button1.caption(), s.form.LangText[1]);
}

} // namespace
