#include "ui/qt/PendingRows.h"

#include "ui/qt/ResultListView.h"

#include <algorithm>
#include <utility>

namespace ui {

void PendingRows::add(ResultListView& view) {
    if (std::find(views_.begin(), views_.end(), &view) == views_.end()) views_.push_back(&view);
}

void PendingRows::remove(const ResultListView& view) { std::erase(views_, &view); }

void PendingRows::flush() {
    if (views_.empty()) return;
    // A view may add itself again while it takes in its rows (a paint that appends).
    const std::vector<ResultListView*> views = std::exchange(views_, {});
    for (ResultListView* view : views) view->showRows();
}

} // namespace ui
