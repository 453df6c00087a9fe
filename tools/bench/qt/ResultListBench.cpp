// Built and run by tools/bench/resultlist: appends entries of typical UNC path lengths
// to the Qt result list of a shown window, pumping messages after each one as a scan
// does, until the view shows them all. Prints the time taken, the peak resident size
// and what the entries added to it.
#include "ui/Controls.h"
#include "ui/Form.h"
#include "ui/qt/QtApplication.h"

#include <QAbstractItemView>
#include <QElapsedTimer>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

long peakRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Share and file paths as a file search lists them: 30 to 70 characters.
void entry(std::string& out, int i) {
    out = "\\\\HOST";
    out += std::to_string(i % 97);
    out += "\\Share";
    out += std::to_string(i % 7);
    if (i % 5 != 0) {
        out += "\\Documents";
        out += std::string(static_cast<std::size_t>(i % 13), 'x');
        out += "\\report-";
        out += std::to_string(i);
        out += ".txt";
    }
}

} // namespace

int main(int argc, char** argv) {
    const int entries = argc > 1 ? std::atoi(argv[1]) : 1000000;
    // The window holds the form's controls: the form must outlive the application.
    ui::Form form("Bench");
    form.setBounds({266, 140, 533, 475});
    form.setClientSize(525, 448);
    ui::ListBox list("ResList", &form);
    list.setBounds({20, 96, 481, 265});
    list.setAnchors(ui::AnchorLeft | ui::AnchorTop | ui::AnchorRight | ui::AnchorBottom);
    ui::QtApplication app(argc, argv);
    app.show(form);
    const auto& view = dynamic_cast<const QAbstractItemView&>(*app.window(form)->widgetOf(list));
    for (int i = 0; i < 20; ++i) app.processMessages();
    const long baselineKb = peakRssKb();

    QElapsedTimer elapsed;
    elapsed.start();
    std::string text;
    std::size_t characters = 0;
    for (int i = 0; i < entries; ++i) {
        entry(text, i);
        characters += text.size();
        list.add(text);
        app.processMessages();
    }
    while (view.model()->rowCount() < entries) app.processMessages();
    const double seconds = static_cast<double>(elapsed.nsecsElapsed()) / 1e9;
    const long peakKb = peakRssKb();

    std::printf("entries=%d mean_length=%.1f seconds=%.3f peak_rss_mb=%.1f baseline_rss_mb=%.1f "
                "bytes_per_entry=%.1f\n",
                entries, static_cast<double>(characters) / entries, seconds, peakKb / 1024.0, baselineKb / 1024.0,
                (peakKb - baselineKb) * 1024.0 / entries);
    return 0;
}
