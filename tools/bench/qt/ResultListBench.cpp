// Built and run by tools/bench/resultlist: appends entries of typical UNC path lengths
// to the Qt result list of a shown window, pumping messages after each one as a scan
// does. Meanwhile a timer clicks a button and changes a status line every 50 ms, as a
// user and a scan would: the clicks must be answered and the line painted while the
// list grows, and after every pump the list must show every entry appended before it.
// Prints the time taken, the peak resident size, what the entries added to it, and
// what the window did meanwhile.
#include "ui/Application.h"
#include "ui/Controls.h"
#include "ui/Form.h"
#include "ui/qt/QtApplication.h"
#include "ui/qt/ResultListView.h"

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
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

// Counts the paint events of a widget.
class Paints : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++count;
        return false;
    }
};

// A click as the window system delivers it: queued, taken in by a later pump.
void postClick(QWidget& widget) {
    const QPointF at(widget.width() / 2.0, widget.height() / 2.0);
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
        QCoreApplication::postEvent(&widget, new QMouseEvent(type, at, widget.mapToGlobal(at), Qt::LeftButton,
                                                             type == QEvent::MouseButtonPress ? Qt::LeftButton
                                                                                              : Qt::NoButton,
                                                             Qt::NoModifier));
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
    ui::Label status("Label1", &form);
    status.setBounds({24, 376, 0, 13});
    ui::Button button("Button1", &form);
    button.setBounds({372, 376, 129, 25});
    button.setCaption("Stop");
    int answered = 0;
    button.OnClick = [&answered](ui::Control&) { ++answered; };

    ui::QtApplication app(argc, argv);
    app.show(form);
    ui::FormWindow& window = *app.window(form);
    const auto& view = dynamic_cast<const ui::ResultListView&>(*window.widgetOf(list));
    Paints statusPaints;
    window.widgetOf(status)->installEventFilter(&statusPaints);
    for (int i = 0; i < 20; ++i) app.processMessages();
    const long baselineKb = peakRssKb();

    int posted = 0;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        postClick(*window.widgetOf(button));
        ++posted;
        status.setCaption("Entries: " + std::to_string(list.count()));
    });
    int passes = 0;
    QObject::connect(QCoreApplication::eventDispatcher(), &QAbstractEventDispatcher::awake, [&passes] { ++passes; });
    const int paintsBefore = statusPaints.count;

    QElapsedTimer elapsed;
    elapsed.start();
    user.start(50);
    std::string text;
    std::size_t characters = 0;
    long behind = 0;
    for (int i = 0; i < entries; ++i) {
        entry(text, i);
        characters += text.size();
        list.add(text);
        app.processMessages();
        behind = std::max(behind, static_cast<long>(list.count()) - view.rowCount());
    }
    const double seconds = static_cast<double>(elapsed.nsecsElapsed()) / 1e9;
    user.stop();
    const long peakKb = peakRssKb();
    // A click posted by the last tick is answered by the next pump.
    app.processMessages();

    std::printf("entries=%d mean_length=%.1f seconds=%.3f peak_rss_mb=%.1f baseline_rss_mb=%.1f "
                "bytes_per_entry=%.1f\n",
                entries, static_cast<double>(characters) / entries, seconds, peakKb / 1024.0, baselineKb / 1024.0,
                (peakKb - baselineKb) * 1024.0 / entries);
    std::printf("clicks_posted=%d clicks_answered=%d status_paints=%d rows_behind_after_a_pump=%ld "
                "event_loop_passes=%d\n",
                posted, answered, statusPaints.count - paintsBefore, behind, passes);
    return 0;
}
