#include "ui/win32/EditWindow.h"

// Windows headers last: their macros would clash with names in our own headers.
#include <windows.h>

namespace ui::win32 {

EditWindow::EditWindow(Edit& edit, const WindowContext& context, HWND parent, int id)
    : ControlWindow(edit, context, parent, id, {L"EDIT", ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE}),
      edit_(edit) {
    mirror(Property::Text);
}

void EditWindow::command(unsigned code) {
    if (code == EN_CHANGE && !writing_) application().userType(edit_, windowText());
}

void EditWindow::mirror(Property property) {
    if (property != Property::Text) return;
    writing_ = true;
    setWindowText(edit_.text());
    writing_ = false;
}

} // namespace ui::win32
