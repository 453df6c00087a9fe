#pragma once
// The widget layer on Qt 6 Widgets: real windows mirror the forms, Qt's event loop
// is the message loop, and user input is handed to the Application's user*() calls.
#include "ui/Application.h"
#include "ui/qt/FormWindow.h"
#include "ui/qt/PendingRows.h"
#include "ui/qt/PostedHandlers.h"
#include "ui/qt/WaitingEvents.h"

#include <QApplication>

#include <map>
#include <memory>
#include <optional>

namespace ui {

class QtApplication final : public Application {
public:
    // Qt's own command line options (such as -platform) are taken from argv.
    QtApplication(int& argc, char** argv);
    ~QtApplication() override;
    QtApplication(const QtApplication&) = delete;
    QtApplication& operator=(const QtApplication&) = delete;

    // Every pump shows the rows appended since the last one and handles every event
    // waiting, painting included; a pump with nothing waiting costs no system call.
    void processMessages() override;
    void post(std::function<void()> event) override;
    void showMessage(const std::string& text) override;
    int messageBox(const std::string& text, const std::string& caption, unsigned flags) override;
    void show(Form& form) override;
    // Shows the main window and runs Qt's event loop until the application is told to
    // end. The windows are gone when it returns: the forms may be destroyed then.
    void run(Form& mainForm) override;

    // The window of a form that has been shown, or null.
    FormWindow* window(const Form& form) const;

protected:
    void showErrorReport(const std::string& text) override;
    void quit() override;

private:
    std::optional<WaitingEvents::DispatcherChoice> dispatcherChoice_;
    QApplication qt_;
    PostedHandlers posted_;
    WaitingEvents waiting_;
    PendingRows pendingRows_;
    // Windows hold their forms' controls: a form must outlive its window.
    std::map<const Form*, std::unique_ptr<FormWindow>> windows_;
    bool quitRequested_ = false;
};

} // namespace ui
