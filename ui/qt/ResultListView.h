#pragma once
// The view of a ListBox: its texts read straight from the list (no copy), rows of one
// fixed height, one selected row, a vertical scroll bar when the rows do not fit.
// Taking in appended rows costs the same however long the list is: nothing is laid out
// per row, and only what changes on screen is painted again (rows that come into view,
// the scroll bar when its look changes). A double-click is reported wherever it lands,
// on a row or on the empty area below.
#include "ui/Controls.h"
#include "ui/qt/ResultScrollBar.h"

#include <QFrame>

#include <chrono>
#include <functional>

namespace ui {

class ResultListView final : public QFrame {
    Q_OBJECT
public:
    ResultListView(const ListBox& list, int rowHeight, QWidget* parent);

    // The rows the view shows: the list's first rowCount() entries.
    int rowCount() const { return rows_; }
    // Takes in what became of the list: its appended entries, or none when emptied.
    void showRows();
    // Takes in appended entries and paints the window's pending changes at once, when
    // the view has not painted for a while. Rows appended where nothing pumps (a
    // folder's matches listed in one go) still reach the screen; only paint events
    // are sent, so no input, timer or posted handler runs in the middle of the append.
    void paintRowsWhenDue();
    // The selected row, -1 for none. Selecting a row scrolls it into view.
    int selectedRow() const { return selected_; }
    void setSelectedRow(int row);
    // The first row in view, and where a row is drawn (empty when out of view).
    int topRow() const;
    QRect rowRect(int row) const;
    const QScrollBar& scrollBar() const { return scrollBar_; }

    // The user picked a row (by mouse or keys); the view shows it once setSelectedRow says so.
    std::function<void(int row)> onSelect;
    // Called after a double-click of the left button.
    std::function<void()> onDoubleClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // Where rows are drawn: inside the frame, left of the scroll bar.
    QRect rowsArea() const;
    // Rows that fit whole, at least one.
    int pageRows() const;
    // Rows at least partly in view from the top row.
    int rowsInView() const;
    // Reads the inside of the frame anew and places the scroll bar in it.
    void layOut();
    void placeScrollBar();
    // The row under a point of the rows area, kept to the rows in view; -1 below them.
    int rowAt(QPoint point) const;
    void pick(int row);

    const ListBox& list_;
    int rowHeight_;
    int rows_ = 0;
    int selected_ = -1;
    // The inside of the frame, kept: reading it is dear next to the rest of a pump.
    QRect inside_;
    std::chrono::steady_clock::time_point paintedAt_;
    ResultScrollBar scrollBar_;
};

} // namespace ui
