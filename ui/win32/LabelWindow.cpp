/*
 * Keeps a label's window as wide as its caption: place() takes the laid-out rectangle but replaces
 * its width with the measured text, and mirror() answers a caption change by setting the text and
 * placing the window again.
 */
#include "ui/win32/LabelWindow.h"

#include "platform/win32/WideText.h"

// Windows headers last: their macros would clash with names in our own headers.
#include <windows.h>

namespace ui::win32 {

LabelWindow::LabelWindow(Label& label, const WindowContext& context, HWND parent, int id)
    : ControlWindow(label, context, parent, id, {L"STATIC", SS_LEFT | SS_NOPREFIX, 0}), label_(label) {}

void LabelWindow::place() {
    Rect r = laidOut();
    r.width = textWidth();
    moveTo(r);
}

void LabelWindow::mirror(Property property) {
    if (property != Property::Caption) return;
    setWindowText(label_.caption());
    place();
}

int LabelWindow::textWidth() const {
    const std::wstring text = platform::win32::toWide(label_.caption());
    HDC dc = GetDC(handle());
    // The extent is measured in the DC's selected font, so the design's font goes in first.
    const HGDIOBJ previous = SelectObject(dc, context().font);
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, previous);
    ReleaseDC(handle(), dc);
    return size.cx;
}

} // namespace ui::win32
