#pragma once
// The view of a ListBox: one selected row at a time, rows of one fixed height, and a
// double-click reported wherever it lands, on a row or on the empty area below.
#include <QListView>
#include <QMouseEvent>

#include <functional>

namespace ui {

class ResultListView : public QListView {
    Q_OBJECT
public:
    explicit ResultListView(QWidget* parent);

    // Called after the view has handled a double-click of the left button.
    std::function<void()> onDoubleClick;

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

} // namespace ui
