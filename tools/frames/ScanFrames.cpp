// Built and run by tools/frames/scan-frames: the window program's window with the real
// Linux services, on the X display that the script photographs. It waits a moment,
// ticks Disks (or, given a MASK, ticks Files, types the mask and ticks the subfolders
// box) and clicks Scan as a user would, and once the scan has ended waits a moment more
// and ends. Each time the first status line changes (seen at the scan's
// pumps) it prints the time since START_NS (nanoseconds of the realtime clock, from
// the environment, as the camera counts), the line and the entries listed, so that
// the frames can be read against the scan.
#include "app/TForm1.h"
#include "platform/PlatformServices.h"
#include "ui/qt/QtApplication.h"

#include <QTest>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

long long sinceStart(long long startNs) {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return (std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() - startNs) / 1000000;
}

} // namespace

int main(int argc, char** argv) {
    const char* start = std::getenv("START_NS");
    const long long startNs = start ? std::atoll(start) : 0;
    auto app = std::make_unique<ui::QtApplication>(argc, argv);
    app->setTitle("Varnolet");
    platform::PlatformServices services = platform::makePlatformServices();
    auto form = std::make_unique<TForm1>(*app, services);
    Form1 = form.get();
    form->FormCreate(*form);
    app->show(*form);
    const auto widget = [&](const ui::Control& control) { return app->window(*form)->widgetOf(control); };

    std::string line;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (form->Label1.caption() == line) return;
        line = form->Label1.caption();
        std::printf("%6lld ms  %-24s entries=%zu\n", sinceStart(startNs), line.c_str(), form->ResList.count());
        std::fflush(stdout);
    });
    // Fires from the scan's own pumps too.
    watch.start(0);

    const char* mask = argc > 1 ? argv[1] : nullptr;
    const auto tick = [&](const ui::Control& box) {
        QTest::mouseClick(widget(box), Qt::LeftButton, {}, QPoint(6, widget(box)->height() / 2));
    };
    QTimer end;
    end.setSingleShot(true);
    QObject::connect(&end, &QTimer::timeout, [] { QCoreApplication::exit(0); });
    QTimer begin;
    begin.setSingleShot(true);
    QObject::connect(&begin, &QTimer::timeout, [&] {
        if (mask) {
            tick(form->ChFile);
            QTest::keyClicks(widget(form->Edit1), mask);
            tick(form->ChSub);
        } else {
            tick(form->ChDisk);
        }
        QTest::mouseClick(widget(form->Button1), Qt::LeftButton);
        // The scan ran inside that click.
        end.start(1500);
    });
    begin.start(1500);
    QApplication::exec();
    watch.stop();
    app.reset();
    form.reset();
    return 0;
}
