/*
 * Creates a system child window for a control and keeps it in step with the model. The constructor
 * links both ways: the window's user data leads back to this object, which is how from() finds it,
 * and the control gets it as its peer. Model changes then arrive through changed(), which applies
 * the common properties and calls the derived mirror().
 */
#include "ui/win32/ControlWindow.h"

#include "platform/win32/WideText.h"

#include <stdexcept>

// Windows headers last: their macros would clash with names in our own headers.
#include <windows.h>

namespace ui::win32 {

ControlWindow::ControlWindow(Control& control, const WindowContext& context, HWND parent, int id, WindowKind kind)
    : control_(control), context_(context) {
    // Visibility and enabled state go into the creation style, so the window starts out matching
    // the model without a call to changed().
    DWORD style = WS_CHILD | WS_CLIPSIBLINGS | kind.style;
    if (control.visible()) style |= WS_VISIBLE;
    if (!control.enabled()) style |= WS_DISABLED;
    // The window starts with no size and stays so until place() runs. For a child window the menu
    // argument carries the control id.
    handle_ = CreateWindowExW(kind.exStyle, kind.className, platform::win32::toWide(control.caption()).c_str(), style,
                              0, 0, 0, 0, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                              GetModuleHandleW(nullptr), nullptr);
    // Thrown before setPeer, so a failed creation leaves the control without a dangling peer.
    if (!handle_) throw std::runtime_error("Cannot create the window of " + control.name());
    SetWindowLongPtrW(handle_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(context.font), FALSE);
    control.setPeer(this);
}

ControlWindow::~ControlWindow() {
    // The control lets go of the peer first, so no model change can reach it once the window is
    // gone.
    control_.setPeer(nullptr);
    DestroyWindow(handle_);
}

ControlWindow* ControlWindow::from(HWND handle) {
    if (!handle) return nullptr;
    auto* window = reinterpret_cast<ControlWindow*>(GetWindowLongPtrW(handle, GWLP_USERDATA));
    return window && window->handle_ == handle ? window : nullptr;
}

void ControlWindow::changed(Property property) {
    switch (property) {
    case Property::Visible:
        // SW_SHOWNA shows the window without activating it.
        ShowWindow(handle_, control_.visible() ? SW_SHOWNA : SW_HIDE);
        break;
    case Property::Enabled:
        EnableWindow(handle_, control_.enabled());
        break;
    case Property::Bounds:
        place();
        break;
    default:
        break;
    }
    // Runs for the common properties too, so an override must ignore those it does not handle.
    mirror(property);
}

void ControlWindow::command(unsigned) {}

void ControlWindow::place() { moveTo(laidOut()); }

Rect ControlWindow::laidOut() const {
    const Control* parent = control_.parent();
    const Size designParent = parent->kind() == Control::Kind::Form
                                  ? context_.formClient
                                  : Size{parent->bounds().width, parent->bounds().height};
    // Read afresh on each call, so calling place() after the parent was resized moves the window
    // to suit the new size.
    RECT client;
    GetClientRect(GetParent(handle_), &client);
    return anchoredRect(context_.scale(control_.bounds()), control_.anchors(), context_.scale(designParent),
                        Size{client.right - client.left, client.bottom - client.top});
}

void ControlWindow::moveTo(const Rect& r) { MoveWindow(handle_, r.left, r.top, r.width, r.height, TRUE); }

void ControlWindow::flush() {}

void ControlWindow::mirror(Property) {}

void ControlWindow::setWindowText(const std::string& text) {
    SetWindowTextW(handle_, platform::win32::toWide(text).c_str());
}

std::string ControlWindow::windowText() const {
    // The extra character is room for the terminator, which the returned length leaves out: "abc"
    // needs a buffer of 4, returns 3 and is cut to 3. Empty text or a failed read gives an empty
    // string.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(handle_)) + 1, L'\0');
    const int length = GetWindowTextW(handle_, text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<std::size_t>(length > 0 ? length : 0));
    return platform::win32::toUtf8(text);
}

} // namespace ui::win32
