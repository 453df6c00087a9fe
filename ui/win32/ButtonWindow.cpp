#include "ui/win32/ButtonWindow.h"

// Windows headers last: their macros would clash with names in our own headers.
#include <windows.h>

namespace ui::win32 {

ButtonWindow::ButtonWindow(Button& button, const WindowContext& context, HWND parent, int id)
    : ControlWindow(button, context, parent, id, {L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, 0}), button_(button) {}

void ButtonWindow::command(unsigned code) {
    if (code == BN_CLICKED) application().userClick(button_);
}

void ButtonWindow::mirror(Property property) {
    if (property == Property::Caption) setWindowText(button_.caption());
}

} // namespace ui::win32
