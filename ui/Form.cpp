/*
 * Walks the tree of controls below a form, either to list them all or to find the one that gets
 * the first focus.
 */
#include "ui/Form.h"
#include <algorithm>

namespace ui {
namespace {

void collect(Control& control, std::vector<Control*>& out) {
    for (Control* child : control.children()) {
        out.push_back(child);
        collect(*child, out);
    }
}

// The first focusable control in tab order below `container`, descending into
// containers the way a dialog's focus does.
Control* firstFocusable(Control& container) {
    std::vector<Control*> ordered;
    for (Control* child : container.children())
        if (child->tabOrder() >= 0) ordered.push_back(child);
    // Stable, so controls with equal tab orders stay in creation order.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const Control* a, const Control* b) { return a->tabOrder() < b->tabOrder(); });
    for (Control* child : ordered) {
        if (!child->takesInput()) continue;
        if (child->kind() == Control::Kind::GroupBox) {
            // A group box is never the answer itself; one with nothing focusable inside is passed
            // over and the search goes on with its next sibling.
            if (Control* inner = firstFocusable(*child)) return inner;
            continue;
        }
        return child;
    }
    return nullptr;
}

} // namespace

std::vector<Control*> Form::allControls() {
    std::vector<Control*> out;
    collect(*this, out);
    return out;
}

Control* Form::firstInTabOrder() { return firstFocusable(*this); }

} // namespace ui
