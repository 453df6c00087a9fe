// Preloaded into the unchanged window program by tools/bench/startup. When the first
// window has been exposed and painted it prints the wall clock and the peak resident
// size so far, then ends the event loop, so the program returns as after a close.
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWindow>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>

namespace {

class ShownProbe : public QObject {
protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() != QEvent::Expose || reported_) return false;
        const auto* window = qobject_cast<QWindow*>(object);
        if (!window || !window->isExposed()) return false;
        reported_ = true;
        // The window paints while it handles this event; report once that is done.
        QTimer::singleShot(0, this, &ShownProbe::report);
        return false;
    }

private:
    void report() {
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("shown_at_ns=%lld peak_rss_kb=%ld\n",
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()),
                    usage.ru_maxrss);
        std::fflush(stdout);
        QCoreApplication::exit(0);
    }

    bool reported_ = false;
};

void installProbe() {
    static ShownProbe probe;
    QCoreApplication::instance()->installEventFilter(&probe);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installProbe)
