#include "ui/qt/ListBoxPeer.h"

#include <QItemSelectionModel>

namespace ui {

ListBoxPeer::ListBoxPeer(ListBox& list, QWidget& parent, const PeerContext& context)
    : WidgetPeer(list, context), list_(list), model_(list, scale()(13)), view_(&parent) {
    view_.setModel(&model_);
    view_.onDoubleClick = [this] { application().userDoubleClick(list_); };
    connect(view_.selectionModel(), &QItemSelectionModel::selectionChanged, this, &ListBoxPeer::selectionChanged);
    mirrorAll();
}

void ListBoxPeer::selectionChanged() {
    if (mirroring_) return;
    const QModelIndexList rows = view_.selectionModel()->selectedRows();
    application().userSelect(list_, rows.isEmpty() ? -1 : rows.front().row());
    mirror(Property::Selection);
}

void ListBoxPeer::mirror(Property property) {
    switch (property) {
    case Property::Items:
        model_.itemsChanged();
        break;
    case Property::Selection: {
        // A selected row must be known to the view before it can show it.
        model_.flush();
        mirroring_ = true;
        const int index = list_.selectedIndex();
        if (index < 0)
            view_.selectionModel()->clear();
        else
            view_.selectionModel()->setCurrentIndex(model_.index(index), QItemSelectionModel::ClearAndSelect);
        mirroring_ = false;
        break;
    }
    default:
        break;
    }
}

} // namespace ui
