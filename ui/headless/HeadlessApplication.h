#pragma once
// The widget layer without a screen: controls live only in memory, and the event
// pump delivers a scripted queue of user input, so re-entrant handlers can be driven
// deterministically. Message boxes are recorded and answered by a responder.
#include "ui/Application.h"

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace ui {

class HeadlessApplication : public Application {
public:
    struct Box {
        enum class Kind { Plain, System, ErrorReport };
        Kind kind = Kind::Plain;
        std::string title;
        std::string text;
        unsigned flags = MB_OK;
    };

    // Queues an event (usually a user action such as userClick) to be delivered by the
    // `pump`-th call of processMessages, counted from 1; events for the same pump run
    // in the order queued. A pump already past delivers it at the next one.
    void at(int pump, std::function<void()> event);
    // Runs `event` as a handler at the next pump; from any thread.
    void post(std::function<void()> event) override;
    int pumps() const { return pumps_; }

    // Answers system message boxes; by default No for Yes/No boxes, OK otherwise.
    std::function<int(const Box&)> responder;
    const std::vector<Box>& boxes() const { return boxes_; }
    void clearBoxes() { boxes_.clear(); }

    bool shown() const { return shown_; }
    bool quitRequested() const { return quit_; }

    void processMessages() override;
    void showMessage(const std::string& text) override;
    int messageBox(const std::string& text, const std::string& caption, unsigned flags) override;
    void show(Form& form) override;
    // Shows the form, then pumps until the application is told to end or no event is
    // left in the queue.
    void run(Form& mainForm) override;

protected:
    void showErrorReport(const std::string& text) override;
    void quit() override { quit_ = true; }

private:
    int answer(const Box& box);

    struct Scheduled {
        int pump;
        std::function<void()> event;
    };
    // Guards the queue, which other threads may post to.
    std::mutex mutex_;
    std::deque<Scheduled> queue_;
    std::vector<Box> boxes_;
    std::atomic<int> pumps_ = 0;
    bool shown_ = false;
    bool quit_ = false;
};

} // namespace ui
