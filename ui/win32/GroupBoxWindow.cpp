#include "ui/win32/GroupBoxWindow.h"

// Windows headers last: their macros would clash with names in our own headers.
#include <windows.h>

namespace ui::win32 {
namespace {

LRESULT CALLBACK groupBoxProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = static_cast<GroupBoxWindow*>(ControlWindow::from(window));
    if (message == WM_COMMAND) return SendMessageW(GetParent(window), message, wParam, lParam);
    if (message == WM_ERASEBKGND) {
        // The system's group box leaves its inside to its parent, which skips it here
        // (WS_CLIPCHILDREN): paint it in the form's colour.
        RECT inside;
        GetClientRect(window, &inside);
        FillRect(reinterpret_cast<HDC>(wParam), &inside, GetSysColorBrush(COLOR_BTNFACE));
        return 1;
    }
    return CallWindowProcW(reinterpret_cast<WNDPROC>(self->systemProcedure()), window, message, wParam, lParam);
}

} // namespace

GroupBoxWindow::GroupBoxWindow(GroupBox& box, const WindowContext& context, HWND parent, int id)
    : ControlWindow(box, context, parent, id, {L"BUTTON", BS_GROUPBOX, WS_EX_CONTROLPARENT}), box_(box),
      systemProcedure_(GetWindowLongPtrW(handle(), GWLP_WNDPROC)) {
    SetWindowLongPtrW(handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&groupBoxProcedure));
}

GroupBoxWindow::~GroupBoxWindow() { SetWindowLongPtrW(handle(), GWLP_WNDPROC, systemProcedure_); }

void GroupBoxWindow::mirror(Property property) {
    if (property == Property::Caption) setWindowText(box_.caption());
}

} // namespace ui::win32
