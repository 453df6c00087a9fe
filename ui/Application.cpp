/*
 * Turns user actions on controls into changes and handler calls, dropping those on a control that
 * takes no input. Clicks, double clicks and check changes run through invoke, which reports a
 * std::exception as text and counts nesting, so that a close requested meanwhile waits for the
 * outermost handler.
 */
#include "ui/Application.h"

namespace ui {
namespace {

// The last UTF-8 character of a text, as a code point.
char32_t lastCharacter(std::string_view text) {
    // The text must not be empty, or size() - 1 wraps around.
    std::size_t start = text.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    const auto lead = static_cast<unsigned char>(text[start]);
    if (lead < 0x80) return lead;
    // E2 80 A6 gives 2, then 0x80, then 0x2026.
    char32_t code = lead & (lead >= 0xF0 ? 0x07 : lead >= 0xE0 ? 0x0F : 0x1F);
    for (std::size_t i = start + 1; i < text.size(); ++i)
        code = (code << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
    return code;
}

} // namespace

std::string Application::errorReportText(std::string_view message) {
    std::string text(message);
    // Compares code points: "failed" gains a period, while "failed." and "failed!" stay as they
    // are.
    if (!text.empty() && lastCharacter(text) > U'.') text += '.';
    return text;
}

void Application::invoke(const std::function<void()>& handler) {
    ++handlerDepth_;
    try {
        handler();
    } catch (const std::exception& e) {
        // Still counted as inside the handler, so a close during the report is deferred too.
        showErrorReport(errorReportText(e.what()));
    }
    --handlerDepth_;
    if (handlerDepth_ == 0 && closePending_) {
        closePending_ = false;
        quit();
    }
}

void Application::userClick(Button& button) {
    if (!button.takesInput()) return;
    invoke([&button] {
        if (button.OnClick) button.OnClick(button);
    });
}

void Application::userSetChecked(CheckBox& box, bool checked) {
    if (!box.takesInput()) return;
    invoke([&box, checked] { box.setChecked(checked); });
}

void Application::userType(Edit& edit, const std::string& text) {
    if (!edit.takesInput()) return;
    edit.setText(text);
}

void Application::userSelect(ListBox& list, int index) {
    if (!list.takesInput()) return;
    list.setSelectedIndex(index);
}

void Application::userDoubleClick(ListBox& list) {
    if (!list.takesInput()) return;
    invoke([&list] {
        if (list.OnDblClick) list.OnDblClick(list);
    });
}

bool Application::userClose() {
    // False means the close is only postponed; invoke quits once the depth is back to 0.
    if (handlerDepth_ > 0) {
        closePending_ = true;
        return false;
    }
    quit();
    return true;
}

} // namespace ui
