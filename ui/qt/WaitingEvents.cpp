/*
 * Answers from the private state of Qt's Unix event dispatcher whether a pass of the event loop
 * would find work. A DispatcherChoice must be alive while the application object is built; a
 * WaitingEvents made afterwards looks the dispatcher up once and keeps the pointer.
 */
#include "ui/qt/WaitingEvents.h"

#include <QCoreApplication>
#include <QtCore/private/qeventdispatcher_unix_p.h>
#include <QtCore/private/qobject_p.h>

namespace ui {
namespace {

constexpr const char* kNoGlib = "QT_NO_GLIB";

} // namespace

WaitingEvents::DispatcherChoice::DispatcherChoice() {
    // Only a variable that was set is stored, so the destructor can tell an empty value from none.
    if (qEnvironmentVariableIsSet(kNoGlib)) previous_ = qgetenv(kNoGlib);
    qputenv(kNoGlib, "1");
}

WaitingEvents::DispatcherChoice::~DispatcherChoice() {
    if (previous_)
        qputenv(kNoGlib, *previous_);
    else
        qunsetenv(kNoGlib);
}

WaitingEvents::WaitingEvents() {
    if (auto* dispatcher = qobject_cast<QEventDispatcherUNIX*>(QCoreApplication::eventDispatcher()))
        dispatcher_ = static_cast<QEventDispatcherUNIXPrivate*>(QObjectPrivate::get(dispatcher));
}

bool WaitingEvents::any() const {
    if (!dispatcher_) return true;
    if (dispatcher_->threadPipe.wakeUps.loadAcquire() != 0) return true;
    if (!dispatcher_->socketNotifiers.isEmpty()) return true;
    if (dispatcher_->timerList.isEmpty()) return false;
    // The time until the next timer, rounded up to whole milliseconds: zero once due.
    timespec untilNext{};
    // A timer 0.3 ms away rounds up to 1 ms and does not count yet.
    return dispatcher_->timerList.timerWait(untilNext) && untilNext.tv_sec == 0 && untilNext.tv_nsec == 0;
}

} // namespace ui
