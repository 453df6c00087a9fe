#pragma once
// The rows of a ListBox as a Qt item model. It reads the texts from the ListBox itself
// (no copy), and tells the view of appended rows in batches: the view lays out all of
// its rows again each time it hears of new ones, so telling it after every appended
// row would make a long scan that pumps after each entry quadratic. The batches are at
// least 50 ms apart, and further apart as the list grows long, so that laying out
// stays a small share of the time. Clearing the list resets the view at once.
#include "ui/Controls.h"

#include <QAbstractListModel>
#include <QElapsedTimer>
#include <QTimer>

namespace ui {

class ResultListModel : public QAbstractListModel {
    Q_OBJECT
public:
    // The least time between two batches of appended rows...
    static constexpr qint64 kBatchMilliseconds = 50;
    // ...and one millisecond more for every so many rows the view already has.
    static constexpr qint64 kRowsPerMillisecond = 5000;

    ResultListModel(const ListBox& list, int rowHeight);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // The ListBox's entries changed.
    void itemsChanged();
    // Tells the view of every row appended so far.
    void flush();

private:
    const ListBox& list_;
    int rowHeight_;
    // The rows the view has been told of.
    int shown_ = 0;
    QElapsedTimer sinceFlush_;
    QTimer flushTimer_;
};

} // namespace ui
