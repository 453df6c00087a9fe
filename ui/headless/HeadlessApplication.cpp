#include "ui/headless/HeadlessApplication.h"

#include <algorithm>
#include <utility>

namespace ui {

void HeadlessApplication::at(int pump, std::function<void()> event) {
    const std::lock_guard lock(mutex_);
    // Keep the queue ordered by pump, first come first served within one pump.
    auto it = std::upper_bound(queue_.begin(), queue_.end(), pump,
                               [](int p, const Scheduled& s) { return p < s.pump; });
    queue_.insert(it, Scheduled{pump, std::move(event)});
}

void HeadlessApplication::post(std::function<void()> event) {
    at(pumps_ + 1, [this, event = std::move(event)] { invoke(event); });
}

void HeadlessApplication::processMessages() {
    const int pump = ++pumps_;
    // Events queued by a handler during this pump wait for a later one, as a real
    // queue would only deliver them on its next pass.
    std::vector<std::function<void()>> due;
    {
        const std::lock_guard lock(mutex_);
        while (!queue_.empty() && queue_.front().pump <= pump) {
            due.push_back(std::move(queue_.front().event));
            queue_.pop_front();
        }
    }
    for (auto& event : due) event();
}

int HeadlessApplication::answer(const Box& box) {
    boxes_.push_back(box);
    if (responder) return responder(box);
    return (box.flags & 0xF) == MB_YESNO ? IDNO : IDOK;
}

void HeadlessApplication::showMessage(const std::string& text) {
    answer(Box{Box::Kind::Plain, title(), text, MB_OK});
}

int HeadlessApplication::messageBox(const std::string& text, const std::string& caption, unsigned flags) {
    return answer(Box{Box::Kind::System, caption, text, flags});
}

void HeadlessApplication::showErrorReport(const std::string& text) {
    answer(Box{Box::Kind::ErrorReport, title(), text, MB_OK | MB_ICONERROR});
}

void HeadlessApplication::show(Form&) { shown_ = true; }

void HeadlessApplication::run(Form& mainForm) {
    show(mainForm);
    const auto queued = [this] {
        const std::lock_guard lock(mutex_);
        return !queue_.empty();
    };
    while (!quit_ && queued()) processMessages();
}

} // namespace ui
