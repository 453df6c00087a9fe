// The pump on Qt: every pump handles every event waiting when it starts, whatever its
// kind, and a pump with nothing waiting passes no event loop (no system call).
#include "tests/unit/qt/QtHarness.h"

#include <QAbstractEventDispatcher>
#include <QSocketNotifier>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <unistd.h>

namespace {

// Counts the passes of the event loop.
struct Passes {
    Passes() {
        QObject::connect(QCoreApplication::eventDispatcher(), &QAbstractEventDispatcher::awake, &receiver,
                         [this] { ++count; });
    }
    int count = 0;
    QObject receiver;
};

// Pumps until nothing from the window's start-up is left waiting.
void settle(ui::QtApplication& app) {
    for (int i = 0; i < 200; ++i) app.processMessages();
}

// Posts an event of the kind Marker takes; the queue owns it.
void postUser(QObject& to) {
    auto event = std::make_unique<QEvent>(QEvent::User);
    QCoreApplication::postEvent(&to, event.release());
}

// An event of our own kind that marks when it is handled.
struct Marker : QObject {
    bool handled = false;
    std::function<void()> then;
    bool event(QEvent* event) override {
        if (event->type() != QEvent::User) return QObject::event(event);
        handled = true;
        if (then) then();
        return true;
    }
};

TEST(QtPump, APumpWithNothingWaitingPassesNoEventLoop) {
    QtHarness h;
    settle(*h.app);
    Passes passes;
    for (int i = 0; i < 1000; ++i) h.app->processMessages();
    EXPECT_EQ(passes.count, 0);
}

TEST(QtPump, EveryPumpHandlesEveryEventWaitingWhenItStarts) {
    QtHarness h;
    settle(*h.app);
    struct Case {
        const char* name;
        // Makes an event wait, and returns whether it has been handled.
        std::function<std::function<bool()>()> arm;
    };
    Marker marker;
    int pipe[2] = {-1, -1};
    ASSERT_EQ(::pipe(pipe), 0);
    std::optional<QSocketNotifier> notifier;
    const Case cases[] = {
        {"an event posted on this thread",
         [&] {
             marker.handled = false;
             postUser(marker);
             return [&] { return marker.handled; };
         }},
        {"an event posted from another thread",
         [&] {
             marker.handled = false;
             std::thread([&] { postUser(marker); }).join();
             return [&] { return marker.handled; };
         }},
        {"a handler posted by Application::post from another thread",
         [&] {
             auto ran = std::make_shared<bool>(false);
             std::thread([&h, ran] { h.app->post([ran] { *ran = true; }); }).join();
             return [ran] { return *ran; };
         }},
        {"a timer that is due",
         [&] {
             auto fired = std::make_shared<bool>(false);
             auto timer = std::make_shared<QTimer>();
             timer->setSingleShot(true);
             QObject::connect(timer.get(), &QTimer::timeout, [fired] { *fired = true; });
             timer->start(1);
             std::this_thread::sleep_for(std::chrono::milliseconds(5));
             return [fired, timer] { return *fired; };
         }},
        {"an event posted while handling another, after its wake-up was taken",
         [&] {
             // The first event is handled by a pass of the event loop; the one it
             // posts must then wait for the next pump, whose wake-up has been used.
             Marker first;
             auto second = std::make_shared<Marker>();
             first.then = [second] { postUser(*second); };
             postUser(first);
             h.app->processMessages();
             EXPECT_TRUE(first.handled);
             return [second] { return second->handled; };
         }},
        // Last: while a socket is watched, every pump passes the event loop.
        {"a socket with data to read",
         [&] {
             auto read = std::make_shared<bool>(false);
             notifier.emplace(pipe[0], QSocketNotifier::Read);
             QObject::connect(&*notifier, &QSocketNotifier::activated, [read, &pipe] {
                 char byte = 0;
                 *read = ::read(pipe[0], &byte, 1) == 1;
             });
             EXPECT_EQ(::write(pipe[1], "x", 1), 1);
             return [read] { return *read; };
         }},
    };
    for (const Case& c : cases) {
        const std::function<bool()> handled = c.arm();
        h.app->processMessages();
        EXPECT_TRUE(handled()) << c.name;
    }
    notifier.reset();
    ::close(pipe[0]);
    ::close(pipe[1]);
}

} // namespace
