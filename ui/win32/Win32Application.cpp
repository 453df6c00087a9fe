#include "ui/win32/Win32Application.h"

#include "platform/win32/WideText.h"

#include <utility>

// Windows headers last: their macros (MB_OK, IDYES, ...) would clash with the same
// names in our own headers.
#include <windows.h>

namespace ui::win32 {
namespace {

// While a scan pumps after every entry, rows reach the list window at most this often.
constexpr std::uint64_t kFlushIntervalMs = 50;

// Makes the process aware of the system's dpi first, so that it reads the real one.
int awareSystemDpi() {
    SetProcessDPIAware();
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi;
}

} // namespace

Win32Application::Win32Application()
    : dpi_(awareSystemDpi()), posted_([this](const std::function<void()>& event) { invoke(event); }) {}

Win32Application::~Win32Application() = default;

void Win32Application::flush(bool now) {
    if (!window_) return;
    const std::uint64_t tick = GetTickCount64();
    if (!now && tick - lastFlush_ < kFlushIntervalMs) return;
    lastFlush_ = tick;
    window_->flush();
}

void Win32Application::processMessages() {
    flush(false);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // Leave it for the event loop of run().
            quitting_ = true;
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        if (window_ && IsDialogMessageW(window_->handle(), &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void Win32Application::post(std::function<void()> event) { posted_.post(std::move(event)); }

int Win32Application::box(const std::string& text, const std::string& caption, unsigned flags) {
    flush(true);
    return MessageBoxW(window_ ? window_->handle() : nullptr, platform::win32::toWide(text).c_str(),
                       platform::win32::toWide(caption).c_str(), flags);
}

void Win32Application::showMessage(const std::string& text) { box(text, title(), MB_OK); }

int Win32Application::messageBox(const std::string& text, const std::string& caption, unsigned flags) {
    return box(text, caption, flags);
}

void Win32Application::showErrorReport(const std::string& text) { box(text, title(), MB_OK | MB_ICONERROR); }

void Win32Application::show(Form& form) {
    if (!window_) window_ = std::make_unique<MainWindow>(form, *this, dpi_);
    window_->show();
}

void Win32Application::run(Form& mainForm) {
    show(mainForm);
    MSG message;
    while (!quitting_) {
        flush(true);
        if (GetMessageW(&message, nullptr, 0, 0) <= 0) break;
        if (IsDialogMessageW(window_->handle(), &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // The window goes while the form, whose controls it mirrors, is still there.
    window_.reset();
}

void Win32Application::quit() {
    quitting_ = true;
    PostQuitMessage(0);
}

} // namespace ui::win32
