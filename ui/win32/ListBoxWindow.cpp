#include "ui/win32/ListBoxWindow.h"

#include "platform/win32/WideText.h"

#include <string>

// Windows headers last: their macros would clash with names in our own headers.
#include <windows.h>

namespace ui::win32 {
namespace {

// How long appended rows may wait for a paint while nothing pumps.
constexpr std::uint64_t kPaintEveryMs = 50;

} // namespace

ListBoxWindow::ListBoxWindow(ListBox& list, const WindowContext& context, HWND parent, int id)
    : ControlWindow(list, context, parent, id,
                    {L"LISTBOX", LBS_NOINTEGRALHEIGHT | LBS_NOTIFY | WS_VSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE}),
      list_(list) {
    flush();
}

void ListBoxWindow::command(unsigned code) {
    if (code == LBN_SELCHANGE)
        application().userSelect(list_, static_cast<int>(SendMessageW(handle(), LB_GETCURSEL, 0, 0)));
    if (code == LBN_DBLCLK) application().userDoubleClick(list_);
}

void ListBoxWindow::mirror(Property property) {
    if (property == Property::Items && list_.count() < shown_) cleared_ = true;
    if (property == Property::Items && list_.count() > shown_ && GetTickCount64() - flushedAt_ >= kPaintEveryMs) {
        flush();
        // WM_PAINT goes straight to the list's window procedure: no queued message is
        // handled, so nothing re-enters the code that appends.
        UpdateWindow(handle());
    }
    if (property == Property::Selection) {
        flush();
        SendMessageW(handle(), LB_SETCURSEL, static_cast<WPARAM>(list_.selectedIndex()), 0);
    }
}

void ListBoxWindow::flush() {
    flushedAt_ = GetTickCount64();
    if (!cleared_ && shown_ == list_.count()) return;
    SendMessageW(handle(), WM_SETREDRAW, FALSE, 0);
    if (cleared_) {
        SendMessageW(handle(), LB_RESETCONTENT, 0, 0);
        shown_ = 0;
        cleared_ = false;
    }
    std::size_t bytes = 0;
    for (std::size_t i = shown_; i < list_.count(); ++i) bytes += (list_.item(i).size() + 1) * sizeof(wchar_t);
    SendMessageW(handle(), LB_INITSTORAGE, list_.count() - shown_, static_cast<LPARAM>(bytes));
    for (; shown_ < list_.count(); ++shown_) {
        const std::wstring row = platform::win32::toWide(list_.item(shown_));
        const LRESULT added = SendMessageW(handle(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.c_str()));
        // A window out of memory keeps the rows it has; the model keeps them all.
        if (added == LB_ERR || added == LB_ERRSPACE) break;
    }
    SendMessageW(handle(), WM_SETREDRAW, TRUE, 0);
    InvalidateRect(handle(), nullptr, TRUE);
}

} // namespace ui::win32
