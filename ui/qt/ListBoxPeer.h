#pragma once
// A list box: its entries and its selection, on a ResultListView. Appended entries
// reach the view through PendingRows; selecting a row goes to
// Application::userSelect, a double-click to Application::userDoubleClick.
#include "ui/Controls.h"
#include "ui/qt/ResultListView.h"
#include "ui/qt/WidgetPeer.h"

namespace ui {

class ListBoxPeer final : public WidgetPeer {
public:
    ListBoxPeer(ListBox& list, QWidget& parent, const PeerContext& context);
    ~ListBoxPeer() override;
    ListBoxPeer(const ListBoxPeer&) = delete;
    ListBoxPeer& operator=(const ListBoxPeer&) = delete;
    QWidget& widget() override { return view_; }

protected:
    void mirror(Property property) override;

private:
    ListBox& list_;
    PendingRows& pendingRows_;
    ResultListView view_;
};

} // namespace ui
