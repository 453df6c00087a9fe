#pragma once
// A group box (BUTTON, BS_GROUPBOX) that is the real parent of its controls, so that
// disabling it takes their input away as the design wants. The system's group box
// keeps its children's notifications to itself and leaves its inside unpainted; this
// one passes the notifications on to the form and paints its inside.
#include "ui/Controls.h"
#include "ui/win32/ControlWindow.h"

#include <cstdint>

namespace ui::win32 {

class GroupBoxWindow final : public ControlWindow {
public:
    GroupBoxWindow(GroupBox& box, const WindowContext& context, HWND__* parent, int id);
    ~GroupBoxWindow() override;
    GroupBoxWindow(const GroupBoxWindow&) = delete;
    GroupBoxWindow& operator=(const GroupBoxWindow&) = delete;

    // The system's window procedure of the group box.
    std::intptr_t systemProcedure() const { return systemProcedure_; }

private:
    void mirror(Property property) override;
    GroupBox& box_;
    std::intptr_t systemProcedure_;
};

} // namespace ui::win32
