// The result list on Qt: rows read from the model, told to the view in batches while
// the pump goes on, selection both ways, and double-clicks handed to the model.
#include "tests/unit/qt/QtHarness.h"

#include <QAbstractItemModel>
#include <QElapsedTimer>
#include <QListView>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct ListHarness : QtHarness {
    QListView& view() const { return widget<QListView>(form->ResList); }
    QAbstractItemModel& rows() const { return *view().model(); }
    QString row(int index) const { return rows().index(index, 0).data().toString(); }
    // Pumps until the view has been told of every entry.
    void settle() const {
        QElapsedTimer waited;
        waited.start();
        while (rows().rowCount() != static_cast<int>(form->ResList.count()) && waited.elapsed() < 5000)
            app->processMessages();
    }
};

TEST(QtResultList, ShowsTheEntriesInOrderWithFixedRows) {
    ListHarness h;
    for (const char* entry : {"\\\\PC2\\DOCS", "\\\\PC1\\Документы", "\\\\PC1\\DOCS"}) h.form->ResList.add(entry);
    h.settle();
    ASSERT_EQ(h.rows().rowCount(), 3);
    EXPECT_EQ(h.row(0), "\\\\PC2\\DOCS");
    EXPECT_EQ(h.row(1), QString::fromUtf8("\\\\PC1\\Документы"));
    EXPECT_EQ(h.row(2), "\\\\PC1\\DOCS");
    EXPECT_EQ(h.view().visualRect(h.rows().index(0, 0)).height(), 13);
    EXPECT_EQ(h.view().visualRect(h.rows().index(2, 0)).top(), 26);
}

TEST(QtResultList, AppendedRowsReachTheViewInBatchesWhileInputGoesOn) {
    ListHarness h;
    int insertions = 0;
    QObject::connect(&h.rows(), &QAbstractItemModel::rowsInserted, [&] { ++insertions; });
    bool clicked = false;
    h.form->Button2.OnClick = [&](ui::Control&) { clicked = true; };
    const Scheduled click(20, [&] { QTest::mouseClick(&h.widget(h.form->Button2), Qt::LeftButton); });

    QElapsedTimer elapsed;
    elapsed.start();
    const int entries = 20000;
    for (int i = 0; i < entries; ++i) {
        h.form->ResList.add("\\\\HOST" + std::to_string(i % 50) + "\\SHARE\\folder\\file" + std::to_string(i) + ".txt");
        h.app->processMessages();
    }
    // No more than one batch per 50 ms, plus the first one and the last.
    EXPECT_LE(insertions, elapsed.elapsed() / 50 + 2);
    h.settle();
    EXPECT_EQ(h.rows().rowCount(), entries);
    EXPECT_EQ(h.row(entries - 1), "\\\\HOST49\\SHARE\\folder\\file19999.txt");
    EXPECT_TRUE(clicked);
}

TEST(QtResultList, ClearingEmptiesTheViewAtOnce) {
    ListHarness h;
    h.form->ResList.add("\\\\PC1\\DOCS");
    h.form->ResList.add("\\\\PC1\\MUSIC");
    h.settle();
    h.form->ResList.setSelectedIndex(1);
    h.form->ResList.add("\\\\PC1\\VIDEO"); // not yet told to the view
    h.form->ResList.clear();
    EXPECT_EQ(h.rows().rowCount(), 0);
    EXPECT_FALSE(h.view().selectionModel()->hasSelection());
    h.form->ResList.add("\\\\PC9\\NEW");
    h.settle();
    ASSERT_EQ(h.rows().rowCount(), 1);
    EXPECT_EQ(h.row(0), "\\\\PC9\\NEW");
}

TEST(QtResultList, SelectionGoesBothWays) {
    ListHarness h;
    for (const char* entry : {"\\\\PC1\\A", "\\\\PC1\\B", "\\\\PC1\\C"}) h.form->ResList.add(entry);
    h.settle();
    QListView& view = h.view();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(h.rows().index(1, 0)).center());
    EXPECT_EQ(h.form->ResList.selectedIndex(), 1);
    QTest::keyClick(&view, Qt::Key_Down);
    EXPECT_EQ(h.form->ResList.selectedIndex(), 2);

    h.form->ResList.setSelectedIndex(0);
    const QModelIndexList selected = view.selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.front().row(), 0);

    // A row appended but not yet told to the view can still be selected from the model.
    h.form->ResList.add("\\\\PC1\\D");
    h.form->ResList.setSelectedIndex(3);
    EXPECT_EQ(view.selectionModel()->selectedRows().front().row(), 3);
}

TEST(QtResultList, DoubleClickOpensTheSelectedEntry) {
    ListHarness h;
    h.form->ResList.add("\\\\PC1\\DOCS");
    h.form->ResList.add("\\\\PC1\\MUSIC");
    h.settle();
    QListView& view = h.view();
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(h.rows().index(1, 0)).center());
    ASSERT_EQ(h.fakes.shell.opened.size(), 1u);
    EXPECT_EQ(h.fakes.shell.opened[0], "\\\\PC1\\MUSIC");
}

TEST(QtResultList, DoubleClickOnAnEmptyListShowsTheErrorReport) {
    ListHarness h;
    BoxAnswerer answerer(pressKey(Qt::Key_Return));
    QTest::mouseDClick(h.view().viewport(), Qt::LeftButton, {}, QPoint(40, 40));
    ASSERT_EQ(answerer.seen().size(), 1u);
    EXPECT_EQ(answerer.seen()[0].title, "Varnolet");
    EXPECT_EQ(answerer.seen()[0].text, "List index out of bounds (-1)");
    EXPECT_TRUE(answerer.seen()[0].icon);
    EXPECT_TRUE(h.fakes.shell.opened.empty());
}

} // namespace
