#pragma once
// Handlers posted from any thread, run on the application's thread from Qt's event
// queue: at a later pump or pass of the event loop.
#include <QObject>

#include <functional>

namespace ui {

class PostedHandlers final : public QObject {
public:
    // `run` runs each handler (on the application's thread).
    explicit PostedHandlers(std::function<void(const std::function<void()>&)> run);
    // Safe from any thread.
    void post(std::function<void()> handler);

protected:
    bool event(QEvent* event) override;

private:
    std::function<void(const std::function<void()>&)> run_;
};

} // namespace ui
