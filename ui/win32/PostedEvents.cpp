/*
 * Carries callables to the creating thread through a message-only window. post() moves the event
 * to the heap and sends its pointer as a message's lParam; procedure() takes ownership back and
 * hands the event to run_, found through the window's user data.
 */
#include "ui/win32/PostedEvents.h"

#include <memory>
#include <stdexcept>
#include <utility>

// Windows headers last: their macros would clash with names in our own headers.
#include <windows.h>

namespace ui::win32 {
namespace {

constexpr const wchar_t* kClassName = L"VarnoletPostedEvents";
constexpr UINT kEventMessage = WM_APP;

using Event = std::function<void()>;

// Takes back the event that a posted message carries.
std::unique_ptr<Event> take(LPARAM lParam) { return std::unique_ptr<Event>(reinterpret_cast<Event*>(lParam)); }

LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    if (message == kEventMessage) {
        // Ownership is taken before anything runs, so the event is freed even if no run function
        // is set.
        const std::unique_ptr<Event> event = take(lParam);
        const auto* run = reinterpret_cast<const std::function<void(const Event&)>*>(
            GetWindowLongPtrW(window, GWLP_USERDATA));
        if (run && *run) (*run)(*event);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void registerClass() {
    static const ATOM atom = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = procedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = kClassName;
        return RegisterClassExW(&windowClass);
    }();
    if (!atom) throw std::runtime_error("Cannot register the window class");
}

} // namespace

PostedEvents::PostedEvents(std::function<void(const std::function<void()>&)> run) : run_(std::move(run)) {
    registerClass();
    // The window keeps the address of run_, which stays valid because the object cannot be copied
    // and the destructor destroys the window first.
    window_ = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr),
                              &run_);
    if (!window_) throw std::runtime_error("Cannot create a window");
}

PostedEvents::~PostedEvents() {
    // Each pending message owns a heap event, so the queue is emptied before the window goes; the
    // discarded result of take() deletes the event without running it.
    MSG message;
    while (PeekMessageW(&message, window_, kEventMessage, kEventMessage, PM_REMOVE)) take(message.lParam);
    DestroyWindow(window_);
}

void PostedEvents::post(std::function<void()> event) {
    auto carried = std::make_unique<Event>(std::move(event));
    // The message owns the event only once posting succeeds; otherwise carried still holds it and
    // deletes it on return.
    if (PostMessageW(window_, kEventMessage, 0, reinterpret_cast<LPARAM>(carried.get()))) carried.release();
}

} // namespace ui::win32
