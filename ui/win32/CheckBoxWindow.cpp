#include "ui/win32/CheckBoxWindow.h"

// Windows headers last: their macros would clash with names in our own headers.
#include <windows.h>

namespace ui::win32 {

CheckBoxWindow::CheckBoxWindow(CheckBox& box, const WindowContext& context, HWND parent, int id)
    : ControlWindow(box, context, parent, id, {L"BUTTON", BS_CHECKBOX | WS_TABSTOP, 0}), box_(box) {
    mirror(Property::Checked);
}

void CheckBoxWindow::command(unsigned code) {
    if (code == BN_CLICKED) application().userSetChecked(box_, !box_.checked());
}

void CheckBoxWindow::mirror(Property property) {
    if (property == Property::Caption) setWindowText(box_.caption());
    if (property == Property::Checked)
        SendMessageW(handle(), BM_SETCHECK, box_.checked() ? BST_CHECKED : BST_UNCHECKED, 0);
}

} // namespace ui::win32
