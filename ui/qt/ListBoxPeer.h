#pragma once
// A list box: its entries (through ResultListModel) and its selection. Selecting a row
// goes to Application::userSelect, a double-click to Application::userDoubleClick.
#include "ui/Controls.h"
#include "ui/qt/ResultListModel.h"
#include "ui/qt/ResultListView.h"
#include "ui/qt/WidgetPeer.h"

namespace ui {

class ListBoxPeer final : public WidgetPeer {
public:
    ListBoxPeer(ListBox& list, QWidget& parent, const PeerContext& context);
    QWidget& widget() override { return view_; }

protected:
    void mirror(Property property) override;

private:
    void selectionChanged();

    ListBox& list_;
    // Declared before the view, so that the view goes first.
    ResultListModel model_;
    ResultListView view_;
    // Set while the model's selection is written into the view.
    bool mirroring_ = false;
};

} // namespace ui
