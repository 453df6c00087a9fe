/*
 * Runs a scan by operating the form's controls as a user would, and turns what the controls and
 * the journal report into output. The journal is shared with the platform services and supplies
 * the facts about hosts, while peers attached to the result list and the two labels pass on
 * changes as they happen. Everything has to be connected before the form is shown and its button
 * clicked. The callbacks hold references to local variables, so they are detached before the
 * function returns.
 */
#include "app/ScanCommand.h"

#include "app/HostReport.h"
#include "app/ResultFormat.h"
#include "app/ScanResult.h"
#include "app/ScanStatus.h"
#include "app/TForm1.h"
#include "platform/ScanJournal.h"
#include "ui/headless/HeadlessApplication.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

// Tells what a control shows as it changes.
class Echo : public ui::ControlPeer {
public:
    explicit Echo(std::function<void(ui::Property)> onChange) : onChange_(std::move(onChange)) {}
    void changed(ui::Property property) override { onChange_(property); }

private:
    std::function<void(ui::Property)> onChange_;
};

// One record to standard output in one write where the system allows, so that a
// reader of a pipe never meets half of it.
void writeRecord(const std::string& record) {
    // A write may accept only part of a record, so the loop goes on from the first byte not yet
    // written, and an interrupted call is repeated. An empty record, such as the header of the
    // text format, makes no call at all.
    for (std::size_t at = 0; at < record.size();) {
        const ssize_t written = ::write(STDOUT_FILENO, record.data() + at, record.size() - at);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        at += static_cast<std::size_t>(written);
    }
}

} // namespace

int runScanCommand(const ScanOptions& options) {
    auto journal = std::make_shared<platform::ScanJournal>();
    platform::PlatformServices services;
    try {
        // The command line asks nobody for a login.
        services = platform::makePlatformServices({journal, options.authenticationFile, nullptr});
    } catch (const platform::SetupRefused& refused) {
        // Written directly, as the status object does not exist yet. Exit code 2 means the scan
        // never started, in contrast to 1 for an error reported while it ran.
        std::fprintf(stderr, "varnolet-scan: %s\n", refused.what());
        return 2;
    }
    ScanStatus status(ScanStatus::modeFor(options.quiet));

    ui::HeadlessApplication application;
    application.setTitle("Varnolet");
    bool failed = false;
    // Each message box is answered with OK at once, since nobody is there to press a button. An
    // error report does not stop the scan here; it only turns the final exit code into 1.
    application.responder = [&failed, &status](const ui::HeadlessApplication::Box& box) {
        if (box.kind == ui::HeadlessApplication::Box::Kind::ErrorReport) failed = true;
        status.message(box.title + ": " + box.text);
        return ui::IDOK;
    };
    TForm1 form(application, services);
    Form1 = &form;
    application.invoke([&form] { form.FormCreate(form); });

    const Listed listed = options.filesMask ? Listed::Files : Listed::Shares;
    std::size_t listedAtHost = 0;
    journal->hostEnded = [&](const platform::HostRecord& host) {
        if (options.report) status.message("report: " + formatHostReport(host, listedAtHost, listed));
        // Reset after the report has used it, and also when no report is wanted, so that the count
        // covers one host only.
        listedAtHost = 0;
    };
    journal->changed = [&] { status.progress(journal->hostsVisited(), journal->serversListed()); };

    // Paths on a terminal are shown escaped; to a pipe or a file they go as received.
    const TextLayout layout{::isatty(STDOUT_FILENO) == 1, options.nulEnded};
    writeRecord(formatHeader(options.format));
    std::size_t printed = 0;
    // The number of entries already written is also the index of the next one: with 3 written and
    // 5 in the list, items 3 and 4 follow. The entry is described right away because the journal
    // answers for the host being visited and the entry handed out last, and both change as the
    // scan moves on.
    Echo results([&](ui::Property) {
        // A cleared list starts over; every new entry is written as it is listed.
        if (form.ResList.count() < printed) printed = 0;
        for (; printed < form.ResList.count(); ++printed) {
            const std::string entry(form.ResList.item(printed));
            status.beforeResult();
            writeRecord(formatResult(describeResult(entry, *journal), options.format, layout));
            status.resultWritten();
            ++listedAtHost;
        }
    });
    auto statusLine = [&form, &status](const ui::Label& label) {
        // The reference to the label stays valid after statusLine returns, because it refers to a
        // member of the form and not to a local of that call. Both captions are passed each time,
        // and the third argument tells which one changed.
        return [&form, &status, &label](ui::Property) {
            status.texts(form.Label1.caption(), form.Label2.caption(), label.caption());
        };
    };
    Echo status1(statusLine(form.Label1));
    Echo status2(statusLine(form.Label2));
    // The peers are set before any criteria are entered, so no change made by the scan goes
    // unseen.
    form.ResList.setPeer(&results);
    form.Label1.setPeer(&status1);
    form.Label2.setPeer(&status2);

    // parseScanOptions refuses a mask together with disks or printers, so neither branch drops a
    // choice the user made.
    if (options.filesMask) {
        application.userSetChecked(form.ChFile, true);
        application.userType(form.Edit1, *options.filesMask);
        application.userSetChecked(form.ChSub, options.subfolders);
    } else {
        application.userSetChecked(form.ChDisk, options.disks);
        application.userSetChecked(form.ChPrinter, options.printers);
    }
    application.show(form);
    // The code below takes the scan as ended once this call returns.
    application.userClick(form.Button1);

    // A host that is still current after the click gets its report here, with the results counted
    // since the last hostEnded call.
    if (const platform::HostRecord* last = journal->currentHost(); last && options.report)
        status.message("report: " + formatHostReport(*last, listedAtHost, listed));
    status.finish();
    if (options.stats) status.message("stats: listings=" + std::to_string(journal->folderReads()));
    // The services hold the journal too, and the peers are destroyed before the form because they
    // were declared after it. Without these resets the journal or the form could call into objects
    // that no longer exist.
    journal->hostEnded = nullptr;
    journal->changed = nullptr;
    form.ResList.setPeer(nullptr);
    form.Label1.setPeer(nullptr);
    form.Label2.setPeer(nullptr);
    return failed ? 1 : 0;
}
