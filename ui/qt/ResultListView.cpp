#include "ui/qt/ResultListView.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include <algorithm>
#include <climits>
#include <optional>

namespace ui {
namespace {

// Room between the frame and the text, as a list box leaves it.
constexpr int kTextIndent = 2;
// How long appended rows may wait for a paint while nothing pumps: soon enough to
// read as a list that fills, rare enough to cost little beside the appends.
constexpr std::chrono::milliseconds kPaintEvery{50};

} // namespace

ResultListView::ResultListView(const ListBox& list, int rowHeight, QWidget* parent)
    : QFrame(parent), list_(list), rowHeight_(std::max(1, rowHeight)), scrollBar_(this) {
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
    scrollBar_.setSingleStep(1);
    scrollBar_.hide();
    connect(&scrollBar_, &QScrollBar::valueChanged, this, [this] { update(rowsArea()); });
    layOut();
    showRows();
}

QRect ResultListView::rowsArea() const {
    QRect area = inside_;
    if (!scrollBar_.isHidden()) area.setRight(scrollBar_.geometry().left() - 1);
    return area;
}

int ResultListView::pageRows() const { return std::max(1, inside_.height() / rowHeight_); }

int ResultListView::rowsInView() const { return (inside_.height() + rowHeight_ - 1) / rowHeight_; }

int ResultListView::topRow() const { return scrollBar_.value(); }

QRect ResultListView::rowRect(int row) const {
    const int offset = row - topRow();
    if (row < 0 || row >= rows_ || offset < 0 || offset >= rowsInView()) return {};
    const QRect area = rowsArea();
    return {area.left(), area.top() + offset * rowHeight_, area.width(), rowHeight_};
}

void ResultListView::layOut() {
    inside_ = contentsRect();
    const int width = scrollBar_.sizeHint().width();
    scrollBar_.setGeometry(inside_.right() - width + 1, inside_.top(), width, inside_.height());
    placeScrollBar();
    update();
}

void ResultListView::placeScrollBar() {
    const int page = pageRows();
    // The range follows the rows at every step; the bar paints only a change it shows.
    scrollBar_.setPageStep(page);
    scrollBar_.setRange(0, std::max(0, rows_ - page));
    const bool needed = rows_ > page;
    if (needed == !scrollBar_.isHidden()) return;
    scrollBar_.setHidden(!needed);
    // The rows' area changed its width.
    update();
}

void ResultListView::showRows() {
    const int count = static_cast<int>(std::min<std::size_t>(list_.count(), INT_MAX));
    if (count == rows_) return;
    if (count < rows_) {
        // Emptied: the view starts again.
        rows_ = count;
        selected_ = -1;
        scrollBar_.setValue(0);
        placeScrollBar();
        update();
        return;
    }
    const int before = rows_;
    rows_ = count;
    placeScrollBar();
    // Only rows that come into view are painted; rows below it only move the bar.
    const int lastInView = topRow() + rowsInView() - 1;
    if (before <= lastInView) update(rowRect(before).united(rowRect(std::min(count - 1, lastInView))));
}

void ResultListView::paintRowsWhenDue() {
    const auto now = std::chrono::steady_clock::now();
    if (now - paintedAt_ < kPaintEvery) return;
    // Also when nothing in view changes (rows below it): the next check waits its turn.
    paintedAt_ = now;
    showRows();
    // The window's update request, and nothing else of the queue.
    QCoreApplication::sendPostedEvents(window(), QEvent::UpdateRequest);
}

void ResultListView::setSelectedRow(int row) {
    // A row may be selected before the view has taken it in.
    if (row >= rows_) showRows();
    if (row < -1 || row >= rows_) row = -1;
    if (row == selected_) return;
    update(rowRect(selected_));
    selected_ = row;
    if (row >= 0) {
        if (row < topRow())
            scrollBar_.setValue(row);
        else if (row >= topRow() + pageRows())
            scrollBar_.setValue(row - pageRows() + 1);
    }
    update(rowRect(selected_));
}

int ResultListView::rowAt(QPoint point) const {
    const QRect area = rowsArea();
    const int lastInView = std::min(rows_, topRow() + rowsInView()) - 1;
    if (lastInView < topRow()) return -1;
    const int y = std::max(point.y(), area.top());
    const int row = topRow() + (y - area.top()) / rowHeight_;
    // Dragging past the bottom of the area stays on the last row in view.
    if (point.y() > area.bottom()) return lastInView;
    return row <= lastInView ? row : -1;
}

void ResultListView::pick(int row) {
    if (row >= 0 && row != selected_ && onSelect) onSelect(row);
}

void ResultListView::paintEvent(QPaintEvent* event) {
    paintedAt_ = std::chrono::steady_clock::now();
    QPainter painter(this);
    drawFrame(&painter);
    const QRect area = rowsArea();
    painter.setClipRect(area.intersected(event->rect()));
    const int first = topRow() + std::max(0, (event->rect().top() - area.top()) / rowHeight_);
    const int end = std::min(rows_, topRow() + rowsInView());
    const int caret = rows_ > 0 ? std::max(selected_, 0) : -1;
    for (int row = first; row < end; ++row) {
        const QRect rect = rowRect(row);
        if (rect.top() > event->rect().bottom()) break;
        const bool selected = row == selected_;
        if (selected) painter.fillRect(rect, palette().brush(QPalette::Highlight));
        painter.setPen(palette().color(selected ? QPalette::HighlightedText : QPalette::Text));
        const std::string_view text = list_.item(static_cast<std::size_t>(row));
        painter.drawText(rect.adjusted(kTextIndent, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        if (row == caret && hasFocus()) {
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            focus.rect = rect;
            focus.backgroundColor = palette().color(selected ? QPalette::Highlight : QPalette::Base);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
        }
    }
}

void ResultListView::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    layOut();
}

void ResultListView::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    // The frame's width or the bar's may have changed with the style.
    if (event->type() == QEvent::StyleChange) layOut();
}

void ResultListView::mousePressEvent(QMouseEvent* event) {
    QFrame::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) pick(rowAt(event->position().toPoint()));
}

void ResultListView::mouseMoveEvent(QMouseEvent* event) {
    if ((event->buttons() & Qt::LeftButton) != 0) pick(rowAt(event->position().toPoint()));
}

void ResultListView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    pick(rowAt(event->position().toPoint()));
    if (onDoubleClick) onDoubleClick();
}

void ResultListView::keyPressEvent(QKeyEvent* event) {
    if (rows_ == 0) {
        QFrame::keyPressEvent(event);
        return;
    }
    const int page = std::max(1, pageRows() - 1);
    const int from = selected_;
    const auto target = [&]() -> std::optional<int> {
        switch (event->key()) {
        case Qt::Key_Up:
            return from < 0 ? 0 : from - 1;
        case Qt::Key_Down:
            return from + 1;
        case Qt::Key_PageUp:
            return from < 0 ? 0 : from - page;
        case Qt::Key_PageDown:
            return from < 0 ? page : from + page;
        case Qt::Key_Home:
            return 0;
        case Qt::Key_End:
            return rows_ - 1;
        default:
            return std::nullopt;
        }
    }();
    if (!target) {
        QFrame::keyPressEvent(event);
        return;
    }
    const int row = *target;
    pick(std::clamp(row, 0, rows_ - 1));
}

void ResultListView::wheelEvent(QWheelEvent* event) { QApplication::sendEvent(&scrollBar_, event); }

void ResultListView::focusInEvent(QFocusEvent* event) {
    QFrame::focusInEvent(event);
    update(rowRect(std::max(selected_, 0)));
}

void ResultListView::focusOutEvent(QFocusEvent* event) {
    QFrame::focusOutEvent(event);
    update(rowRect(std::max(selected_, 0)));
}

} // namespace ui
