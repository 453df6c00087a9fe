// Built by the target stop_bench and run by tools/bench/stop inside a lab client's
// namespace: the window program's window (offscreen) with the real Linux services
// searches every disk share of the network for MASK in all subfolders, four times,
// driven by clicks as a user's:
//   full     the whole search; every pass of the event loop (the scan's pumps) is timed,
//            and so is the gap before the first pump that shows a row naming FOLDER,
//            and the time from the last pump before that row to the first paint of
//            the list that holds it (a paint may come between two pumps).
//   stop     Stop at the first pump that shows a row naming STOP_AT.
//   frozen   Stop clicked DELAY ms after that pump, whatever the window is doing then:
//            the click waits in the queue for the scan's next pump.
//   restart  Stop and at once Scan again at that pump; the new run's list is then
//            compared with the full search's.
// Prints key=value figures per round and the full round's histogram of the times
// between two pumps.
// Usage: stop_bench MASK STOP_AT FOLDER DELAY_MS
#include "app/TForm1.h"
#include "platform/PlatformServices.h"
#include "ui/qt/QtApplication.h"
#include "ui/qt/ResultListView.h"

#include <QTest>
#include <QTimer>

#include <thread>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

std::vector<std::string> rows(const TForm1& form) {
    std::vector<std::string> out;
    out.reserve(form.ResList.count());
    for (std::size_t i = 0; i < form.ResList.count(); ++i) out.emplace_back(form.ResList.item(i));
    return out;
}

// Notes the first paint of the result list while the rows it shows reach a row
// naming `folder`.
struct PaintWatch : QObject {
    PaintWatch(const ui::ResultListView& view, const TForm1& form, const std::string& folder,
               std::optional<Clock::time_point>& painted)
        : view(view), form(form), folder(folder), painted(painted) {}
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() != QEvent::Paint || painted || view.rowCount() == 0) return false;
        const auto last = static_cast<std::size_t>(view.rowCount() - 1);
        if (last < form.ResList.count() && std::string(form.ResList.item(last)).find(folder) != std::string::npos)
            painted = Clock::now();
        return false;
    }
    const ui::ResultListView& view;
    const TForm1& form;
    const std::string& folder;
    std::optional<Clock::time_point>& painted;
};

struct Bench {
    Bench(int& argc, char** argv) : app(std::make_unique<ui::QtApplication>(argc, argv)) {
        app->setTitle("Varnolet");
        services = platform::makePlatformServices();
        form = std::make_unique<TForm1>(*app, services);
        Form1 = form.get();
        form->FormCreate(*form);
        app->show(*form);
    }
    ~Bench() {
        Form1 = nullptr;
        app.reset();
        form.reset();
    }
    QWidget* widget(const ui::Control& control) const { return app->window(*form)->widgetOf(control); }
    void click(const ui::Control& control) const { QTest::mouseClick(widget(control), Qt::LeftButton); }
    bool listed(const std::string& part) const {
        const std::size_t count = form->ResList.count();
        return count > 0 && std::string(form->ResList.item(count - 1)).find(part) != std::string::npos;
    }

    // One scan from the click on Scan to the handler's return. `atStop` runs at the first
    // pump that finds a row naming `stopAt` listed.
    void scan(const std::function<void()>& atStop) {
        // The run clears the list after its network walk; an empty list before it keeps
        // the last round's rows from being taken for this round's during that walk.
        form->ResList.clear();
        pumps.clear();
        counts.clear();
        stopSeen = false;
        folderSeen = false;
        folderPainted = std::nullopt;
        std::size_t counted = form->ResList.count();
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            pumps.push_back(Clock::now());
            counts.push_back(form->ResList.count());
            if (counts.back() != counted) {
                counted = counts.back();
                grewAt = pumps.back();
            }
            if (!folderSeen && listed(folder)) {
                folderSeen = true;
                firstFolderRowGap = pumps.size() > 1 ? msBetween(pumps[pumps.size() - 2], pumps.back()) : 0;
            }
            if (!stopSeen && listed(stopAt)) {
                stopSeen = true;
                if (atStop) atStop();
            }
        });
        // Fires at every pass of the event loop, the scan's own pumps included.
        watch.start(0);
        started = Clock::now();
        click(form->Button1);
        ended = Clock::now();
        watch.stop();
        if (form->ResList.count() != counted) grewAt = ended;
    }

    // Runs `event` as a click handler would, `delay` after now, from the event queue.
    void postAfter(Clock::duration delay, std::function<void()> event) {
        poster = std::thread([this, delay, event = std::move(event)] {
            std::this_thread::sleep_for(delay);
            postedAt = Clock::now();
            app->post(event);
        });
    }

    std::unique_ptr<ui::QtApplication> app;
    platform::PlatformServices services;
    std::unique_ptr<TForm1> form;
    std::string stopAt;
    std::string folder;
    std::vector<Clock::time_point> pumps;
    bool stopSeen = false;
    bool folderSeen = false;
    double firstFolderRowGap = 0;
    // The first paint of the list while it holds a row naming `folder`.
    std::optional<Clock::time_point> folderPainted;
    // When rows were last seen added: at a pump, or at the scan's end.
    Clock::time_point started, ended, grewAt, postedAt;
    // The rows listed at each pump.
    std::vector<std::size_t> counts;
    std::thread poster;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: stop_bench MASK STOP_AT FOLDER DELAY_MS\n");
        return 2;
    }
    const std::string mask = argv[1];
    const auto delay = std::chrono::milliseconds(std::atoi(argv[4]));
    int qtArgc = 1;
    Bench bench(qtArgc, argv);
    bench.stopAt = argv[2];
    bench.folder = argv[3];
    TForm1& form = *bench.form;
    bench.click(form.ChFile);
    form.Edit1.setText(mask);
    form.ChSub.setChecked(true);
    auto& view = dynamic_cast<ui::ResultListView&>(*bench.widget(form.ResList));
    PaintWatch paintWatch(view, form, bench.folder, bench.folderPainted);
    view.installEventFilter(&paintWatch);

    // full
    bench.scan(nullptr);
    const std::vector<std::string> full = rows(form);
    // The listing of FOLDER starts after the last pump before its first row was painted.
    double folderPaintedAfter = -1;
    if (bench.folderPainted) {
        const auto before = std::lower_bound(bench.pumps.begin(), bench.pumps.end(), *bench.folderPainted);
        if (before != bench.pumps.begin()) folderPaintedAfter = msBetween(*std::prev(before), *bench.folderPainted);
    }
    double longest = 0;
    constexpr std::array<double, 6> kBounds{10, 50, 100, 300, 1000, 1e300};
    std::array<int, kBounds.size()> histogram{};
    for (std::size_t i = 1; i < bench.pumps.size(); ++i) {
        const double gap = msBetween(bench.pumps[i - 1], bench.pumps[i]);
        longest = std::max(longest, gap);
        ++histogram[std::upper_bound(kBounds.begin(), kBounds.end(), gap) - kBounds.begin()];
    }
    std::printf("full: seconds=%.2f rows=%zu pumps=%zu longest_pump_gap_ms=%.0f first_folder_row_gap_ms=%.0f "
                "first_folder_row_painted_ms=%.0f\n",
                msBetween(bench.started, bench.ended) / 1000, full.size(), bench.pumps.size(), longest,
                bench.folderSeen ? bench.firstFolderRowGap : -1.0, folderPaintedAfter);
    std::printf("full: pump gaps (ms)  <10:%d  10-50:%d  50-100:%d  100-300:%d  300-1000:%d  >=1000:%d\n",
                histogram[0], histogram[1], histogram[2], histogram[3], histogram[4], histogram[5]);

    // stop
    Clock::time_point clicked;
    std::size_t rowsAtStop = 0;
    bench.scan([&] {
        clicked = Clock::now();
        rowsAtStop = form.ResList.count();
        bench.click(form.Button1);
    });
    std::size_t after = form.ResList.count() - rowsAtStop;
    std::printf("stop: stopped=%s rows_at_stop=%zu rows_appended_after_stop=%zu stop_to_last_row_ms=%.0f "
                "stop_to_scan_end_ms=%.0f\n",
                bench.stopSeen ? "yes" : "no", rowsAtStop, after, after == 0 ? 0 : msBetween(clicked, bench.grewAt),
                msBetween(clicked, bench.ended));

    // frozen: the rows counted at the last pump before the click are those before it.
    Clock::time_point handled;
    bench.scan([&] {
        bench.postAfter(delay, [&] {
            handled = Clock::now();
            bench.click(form.Button1);
        });
    });
    if (bench.poster.joinable()) bench.poster.join();
    std::size_t rowsBeforeClick = 0;
    for (std::size_t i = 0; i < bench.pumps.size() && bench.pumps[i] < bench.postedAt; ++i)
        rowsBeforeClick = bench.counts[i];
    after = form.ResList.count() - rowsBeforeClick;
    std::printf("frozen: stopped=%s rows_before_click=%zu click_to_handled_ms=%.0f rows_appended_after_click=%zu "
                "click_to_last_row_ms=%.0f click_to_scan_end_ms=%.0f\n",
                bench.stopSeen ? "yes" : "no", rowsBeforeClick, msBetween(bench.postedAt, handled), after,
                after == 0 ? 0 : std::max(0.0, msBetween(bench.postedAt, bench.grewAt)),
                msBetween(bench.postedAt, bench.ended));

    // restart
    bench.scan([&] {
        bench.click(form.Button1);
        bench.click(form.Button1);
    });
    const std::vector<std::string> renewed = rows(form);
    std::printf("restart: restarted=%s rows=%zu full_rows=%zu same_as_full=%s\n", bench.stopSeen ? "yes" : "no",
                renewed.size(), full.size(), renewed == full ? "yes" : "no");
    return 0;
}
