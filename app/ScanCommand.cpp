#include "app/ScanCommand.h"

#include "app/TForm1.h"
#include "platform/posix/smb/SmbWildcardListing.h"
#include "ui/headless/HeadlessApplication.h"

#include <cstdio>
#include <functional>

namespace {

// Tells what a control shows as it changes.
class Echo : public ui::ControlPeer {
public:
    explicit Echo(std::function<void(ui::Property)> onChange) : onChange_(std::move(onChange)) {}
    void changed(ui::Property property) override { onChange_(property); }

private:
    std::function<void(ui::Property)> onChange_;
};

} // namespace

int runScanCommand(const ScanOptions& options) {
    platform::PlatformServices services = platform::makePlatformServices();
    ui::HeadlessApplication application;
    application.setTitle("Varnolet");
    bool failed = false;
    application.responder = [&failed](const ui::HeadlessApplication::Box& box) {
        if (box.kind == ui::HeadlessApplication::Box::Kind::ErrorReport) failed = true;
        std::fprintf(stderr, "%s: %s\n", box.title.c_str(), box.text.c_str());
        return ui::IDOK;
    };
    TForm1 form(application, services);
    Form1 = &form;
    application.invoke([&form] { form.FormCreate(form); });

    std::size_t printed = 0;
    Echo results([&](ui::Property) {
        // A cleared list starts over; every new entry is printed as it is listed.
        if (form.ResList.count() < printed) printed = 0;
        for (; printed < form.ResList.count(); ++printed) {
            const std::string_view entry = form.ResList.item(printed);
            std::fwrite(entry.data(), 1, entry.size(), stdout);
            std::fputc('\n', stdout);
        }
        std::fflush(stdout);
    });
    auto statusLine = [](const ui::Label& label) {
        return [&label](ui::Property) {
            if (!label.caption().empty()) std::fprintf(stderr, "%s\n", label.caption().c_str());
        };
    };
    Echo status1(statusLine(form.Label1));
    Echo status2(statusLine(form.Label2));
    form.ResList.setPeer(&results);
    form.Label1.setPeer(&status1);
    form.Label2.setPeer(&status2);

    if (options.filesMask) {
        application.userSetChecked(form.ChFile, true);
        application.userType(form.Edit1, *options.filesMask);
        application.userSetChecked(form.ChSub, options.subfolders);
    } else {
        application.userSetChecked(form.ChDisk, options.disks);
        application.userSetChecked(form.ChPrinter, options.printers);
    }
    application.show(form);
    application.userClick(form.Button1);

    if (options.stats) {
        if (const auto* smb = dynamic_cast<const platform::SmbWildcardListing*>(services.files.get()))
            std::fprintf(stderr, "stats: listings=%zu\n", smb->folderReads());
    }
    form.ResList.setPeer(nullptr);
    form.Label1.setPeer(nullptr);
    form.Label2.setPeer(nullptr);
    return failed ? 1 : 0;
}
