#pragma once
// Whether Qt's event queue of this thread holds anything that a pass of the event loop
// would handle, read from the event dispatcher's own state without a system call: a
// wake-up (an event posted from any thread, window system input queued by the
// platform's reader thread), a timer that is due, or a socket that is watched (only a
// poll can tell whether it is ready). It reads Qt's Unix event dispatcher; under any
// other dispatcher it cannot tell and always says yes.
#include <QByteArray>

#include <optional>

class QEventDispatcherUNIXPrivate;

namespace ui {

class WaitingEvents {
public:
    // Makes the QApplication built while it lives take Qt's Unix event dispatcher (in
    // place of the GLib one, whose state cannot be read), then puts the environment
    // back as it was, so that programs started later see it unchanged.
    class DispatcherChoice {
    public:
        DispatcherChoice();
        ~DispatcherChoice();
        DispatcherChoice(const DispatcherChoice&) = delete;
        DispatcherChoice& operator=(const DispatcherChoice&) = delete;

    private:
        std::optional<QByteArray> previous_;
    };

    // Reads the dispatcher of the main thread (the application must exist).
    WaitingEvents();

    // True when a pass of the event loop has something to handle. Events already
    // posted to this thread may be waiting without it (a wake-up can be consumed
    // before the handlers that posted them return): send those on every pump anyway.
    bool any() const;
    // Whether this can tell at all (under Qt's Unix event dispatcher).
    bool readable() const { return dispatcher_ != nullptr; }

private:
    QEventDispatcherUNIXPrivate* dispatcher_ = nullptr;
};

} // namespace ui
