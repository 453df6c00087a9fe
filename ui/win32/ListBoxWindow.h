#pragma once
// The result list (LISTBOX: no sorting, one selection, notifications on). Its rows
// follow the model in batches: appended rows reach the window at flush(), all at
// once with the drawing held, so that a scan adding rows between two pumps costs one
// redraw rather than one per row. Rows appended where no pump comes for a while (a
// folder's matches listed in one go) are flushed and painted from the append itself.
// Selections and double-clicks go to the Application's userSelect and userDoubleClick.
#include "ui/Controls.h"
#include "ui/win32/ControlWindow.h"

#include <cstddef>
#include <cstdint>

namespace ui::win32 {

class ListBoxWindow final : public ControlWindow {
public:
    ListBoxWindow(ListBox& list, const WindowContext& context, HWND__* parent, int id);
    void command(unsigned code) override;
    void flush() override;

private:
    void mirror(Property property) override;
    ListBox& list_;
    // The model's first rows that the window holds.
    std::size_t shown_ = 0;
    // The model was cleared since the window last followed it.
    bool cleared_ = false;
    // When the window last followed the model (GetTickCount64).
    std::uint64_t flushedAt_ = 0;
};

} // namespace ui::win32
