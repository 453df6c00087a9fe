#pragma once
// The application object on plain Win32: the message loop, the pump on PeekMessageW
// with the dialog keys (Tab, arrows, Enter) handled as in a dialog, and the three
// kinds of message box as MessageBoxW owned by the main window.
#include "ui/Application.h"
#include "ui/win32/MainWindow.h"
#include "ui/win32/PostedEvents.h"

#include <cstdint>
#include <memory>

namespace ui::win32 {

class Win32Application final : public Application {
public:
    // Makes the process aware of the system's dpi, so that the window's design is
    // scaled rather than its pixels stretched.
    Win32Application();
    ~Win32Application() override;
    Win32Application(const Win32Application&) = delete;
    Win32Application& operator=(const Win32Application&) = delete;

    void processMessages() override;
    void post(std::function<void()> event) override;
    void showMessage(const std::string& text) override;
    int messageBox(const std::string& text, const std::string& caption, unsigned flags) override;
    void show(Form& form) override;
    void run(Form& mainForm) override;

protected:
    void showErrorReport(const std::string& text) override;
    void quit() override;

private:
    int box(const std::string& text, const std::string& caption, unsigned flags);
    // Brings held-back rows to the screen, at most every so often while pumping.
    void flush(bool now);

    int dpi_;
    PostedEvents posted_;
    std::unique_ptr<MainWindow> window_;
    bool quitting_ = false;
    std::uint64_t lastFlush_ = 0;
};

} // namespace ui::win32
