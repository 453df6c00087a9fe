/*
 * Carries callables through Qt's event queue: post() wraps one in an event addressed to this
 * object, and event() passes it to run_ on the thread the object belongs to.
 */
#include "ui/qt/PostedHandlers.h"

#include <QCoreApplication>
#include <QEvent>

#include <memory>
#include <utility>

namespace ui {
namespace {

const QEvent::Type kHandlerEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

struct HandlerEvent : QEvent {
    explicit HandlerEvent(std::function<void()> h) : QEvent(kHandlerEvent), handler(std::move(h)) {}
    std::function<void()> handler;
};

} // namespace

PostedHandlers::PostedHandlers(std::function<void(const std::function<void()>&)> run) : run_(std::move(run)) {}

void PostedHandlers::post(std::function<void()> handler) {
    auto event = std::make_unique<HandlerEvent>(std::move(handler));
    // The queue owns the event from here on.
    QCoreApplication::postEvent(this, event.release());
}

bool PostedHandlers::event(QEvent* event) {
    // Only events of the registered type are HandlerEvents, which the cast below relies on; the
    // rest keep QObject's handling.
    if (event->type() != kHandlerEvent) return QObject::event(event);
    run_(static_cast<HandlerEvent*>(event)->handler);
    return true;
}

} // namespace ui
