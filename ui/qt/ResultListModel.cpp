/*
 * Serves rows straight from list_ while shown_ holds how many the view knows of. itemsChanged()
 * reports a shorter list at once as a reset, but leaves growth to a single-shot timer, whose
 * flush() inserts the waiting rows in one step.
 */
#include "ui/qt/ResultListModel.h"

#include <QSize>
#include <QString>

#include <algorithm>

namespace ui {

ResultListModel::ResultListModel(const ListBox& list, int rowHeight) : list_(list), rowHeight_(rowHeight) {
    flushTimer_.setSingleShot(true);
    connect(&flushTimer_, &QTimer::timeout, this, &ResultListModel::flush);
    shown_ = static_cast<int>(list_.count());
    sinceFlush_.start();
}

int ResultListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : shown_; }

QVariant ResultListModel::data(const QModelIndex& index, int role) const {
    // The list may have been emptied before the view hears of it.
    if (!index.isValid() || static_cast<std::size_t>(index.row()) >= list_.count()) return {};
    switch (role) {
    case Qt::DisplayRole: {
        const std::string_view text = list_.item(static_cast<std::size_t>(index.row()));
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }
    case Qt::SizeHintRole:
        return QSize(0, rowHeight_);
    default:
        return {};
    }
}

void ResultListModel::itemsChanged() {
    const int count = static_cast<int>(list_.count());
    if (count < shown_) {
        beginResetModel();
        shown_ = count;
        endResetModel();
        sinceFlush_.restart();
        return;
    }
    // A running timer is left alone: restarting it at each append could put the batch off for as
    // long as rows keep coming.
    if (count > shown_ && !flushTimer_.isActive()) {
        // With 1,000,000 rows shown the interval is 200 ms; if 80 have passed, the timer gets 120.
        // Up to 250,000 rows the 50 ms minimum holds.
        const qint64 interval = std::max(kBatchMilliseconds, shown_ / kRowsPerMillisecond);
        flushTimer_.start(static_cast<int>(std::max<qint64>(0, interval - sinceFlush_.elapsed())));
    }
}

void ResultListModel::flush() {
    flushTimer_.stop();
    const int count = static_cast<int>(list_.count());
    // A timer started before the list shrank can still fire with nothing to add.
    if (count <= shown_) return;
    // The last row is inclusive: going from 10 rows to 13 inserts 10 to 12.
    beginInsertRows(QModelIndex(), shown_, count - 1);
    shown_ = count;
    endInsertRows();
    sinceFlush_.restart();
}

} // namespace ui
