#pragma once
// Events posted from any thread and run on the thread that made this object: a
// message-only window receives them as messages, so they run from the pump, the
// event loop and the loops of modal boxes alike.
#include <functional>

// A window handle without the Windows headers.
struct HWND__; // NOLINT(bugprone-reserved-identifier)

namespace ui::win32 {

class PostedEvents {
public:
    // `run` is called for each event, on this thread.
    explicit PostedEvents(std::function<void(const std::function<void()>&)> run);
    // Events still queued are dropped.
    ~PostedEvents();
    PostedEvents(const PostedEvents&) = delete;
    PostedEvents& operator=(const PostedEvents&) = delete;

    // Safe from any thread.
    void post(std::function<void()> event);

private:
    std::function<void(const std::function<void()>&)> run_;
    HWND__* window_;
};

} // namespace ui::win32
