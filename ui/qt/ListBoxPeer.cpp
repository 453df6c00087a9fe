#include "ui/qt/ListBoxPeer.h"

namespace ui {

ListBoxPeer::ListBoxPeer(ListBox& list, QWidget& parent, const PeerContext& context)
    : WidgetPeer(list, context), list_(list), pendingRows_(context.pendingRows),
      view_(list, scale()(13), &parent) {
    view_.onSelect = [this](int row) {
        application().userSelect(list_, row);
        mirror(Property::Selection);
    };
    view_.onDoubleClick = [this] { application().userDoubleClick(list_); };
    mirrorAll();
}

ListBoxPeer::~ListBoxPeer() { pendingRows_.remove(view_); }

void ListBoxPeer::mirror(Property property) {
    switch (property) {
    case Property::Items:
        // Emptied at once; appended rows wait for the next pump, all together, or
        // for the view's next paint when no pump comes for a while.
        if (list_.count() < static_cast<std::size_t>(view_.rowCount())) {
            view_.showRows();
        } else {
            pendingRows_.add(view_);
            view_.paintRowsWhenDue();
        }
        break;
    case Property::Selection:
        view_.setSelectedRow(list_.selectedIndex());
        break;
    default:
        break;
    }
}

} // namespace ui
