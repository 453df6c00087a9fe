// The result list on Qt: every row appended before a pump is in the view and painted
// once the pump returns, however the appends and pumps fall, and rows appended where
// nothing pumps are painted on their own; selection both ways;
// double-clicks and late opening failures handed to the model's rules.
#include "tests/unit/qt/QtHarness.h"
#include "ui/qt/ResultListView.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

struct ListHarness : QtHarness {
    ui::ResultListView& view() const { return widget<ui::ResultListView>(form->ResList); }
    ui::ListBox& list() const { return form->ResList; }
    void add(const std::string& entry) const { list().add(entry); }
    // What the window shows of the list now: the last painted pixels, not a fresh
    // rendering.
    QImage onScreen() const {
        const QRect area(view().mapTo(&window(), QPoint(0, 0)), view().size());
        return QGuiApplication::primaryScreen()->grabWindow(window().winId()).toImage().copy(area).convertToFormat(
            QImage::Format_RGB32);
    }
    // The list as a full repaint of its present state draws it.
    QImage asDrawn() const { return view().grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

TEST(QtResultList, ShowsTheEntriesInOrderWithFixedRows) {
    ListHarness h;
    for (const char* entry : {"\\\\PC2\\DOCS", "\\\\PC1\\Документы", "\\\\PC1\\DOCS"}) h.add(entry);
    h.app->processMessages();
    ASSERT_EQ(h.view().rowCount(), 3);
    const QRect first = h.view().rowRect(0);
    EXPECT_EQ(first.height(), 13);
    EXPECT_EQ(h.view().rowRect(2).top(), first.top() + 26);
    EXPECT_TRUE(h.view().scrollBar().isHidden());
}

// Appends between pumps as a scan makes them: a host's shares or a folder's matches at
// once, then a pump, with the network's blocking calls in between.
TEST(QtResultList, EveryPumpShowsWhatWasAppendedBeforeIt) {
    ListHarness h;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&h.window()));
    int entry = 0;
    for (const int batch : {1, 2, 0, 5, 9, 700, 1, 0, 3000, 1, 40}) {
        for (int i = 0; i < batch; ++i, ++entry)
            h.add("\\\\HOST" + std::to_string(entry / 700) + "\\SHARE" + std::to_string(entry));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        h.app->processMessages();
        EXPECT_EQ(h.view().rowCount(), entry) << "after a batch of " << batch;
        EXPECT_EQ(h.view().scrollBar().maximum(), std::max(0, entry - h.view().scrollBar().pageStep()));
        EXPECT_TRUE(h.onScreen() == h.asDrawn()) << "after a batch of " << batch;
    }
    EXPECT_FALSE(h.view().scrollBar().isHidden());
    // Scrolled to the end, the last rows are there to be seen.
    h.form->ResList.setSelectedIndex(entry - 1);
    h.app->processMessages();
    EXPECT_EQ(h.view().topRow(), entry - h.view().scrollBar().pageStep());
    EXPECT_TRUE(h.onScreen() == h.asDrawn());
}

TEST(QtResultList, AppendingToALongListPaintsOnlyWhatChangesOnScreen) {
    ListHarness h;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&h.window()));
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) ++paints;
            return false;
        }
    } counter;
    h.view().installEventFilter(&counter);
    const int entries = 20000;
    for (int i = 0; i < entries; ++i) {
        h.add("\\\\HOST\\SHARE\\file" + std::to_string(i) + ".txt");
        h.app->processMessages();
    }
    EXPECT_EQ(h.view().rowCount(), entries);
    // The rows that came into view, the bar appearing, its slider shrinking to its least
    // length: a few dozen paints, not one per row.
    EXPECT_LT(counter.paints, 200);
    EXPECT_TRUE(h.onScreen() == h.asDrawn());
}

// A folder's matches are appended with no pump in between. The list paints them
// anyway once it has not painted for a while, and that paint is all that happens: a
// handler waiting in the queue does not run in the middle of the appends.
TEST(QtResultList, RowsAppendedWithoutAPumpArePaintedAndNothingElseRuns) {
    ListHarness h;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&h.window()));
    h.app->processMessages();
    struct RowsPainted : QObject {
        explicit RowsPainted(const ui::ResultListView& view) : view(view) {}
        const ui::ResultListView& view;
        std::vector<int> rows; // the rows the view held at each of its paints
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) rows.push_back(view.rowCount());
            return false;
        }
    } painted(h.view());
    h.view().installEventFilter(&painted);
    bool handled = false;
    h.app->post([&] { handled = true; });
    // Longer than the list lets appended rows wait for a paint.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    for (int i = 0; i < 3; ++i) h.add("\\\\BIG\\BIG\\flat\\file" + std::to_string(i) + ".txt");
    ASSERT_FALSE(painted.rows.empty());
    EXPECT_GE(painted.rows.front(), 1);
    EXPECT_TRUE(h.onScreen() == h.asDrawn());
    EXPECT_FALSE(handled);
    h.app->processMessages();
    EXPECT_TRUE(handled);
    EXPECT_EQ(h.view().rowCount(), 3);
}

TEST(QtResultList, ClearingEmptiesTheViewAtOnce) {
    ListHarness h;
    h.add("\\\\PC1\\DOCS");
    h.add("\\\\PC1\\MUSIC");
    h.app->processMessages();
    h.form->ResList.setSelectedIndex(1);
    h.add("\\\\PC1\\VIDEO"); // not yet taken in by the view
    h.form->ResList.clear();
    EXPECT_EQ(h.view().rowCount(), 0);
    EXPECT_EQ(h.view().selectedRow(), -1);
    h.add("\\\\PC9\\NEW");
    h.app->processMessages();
    EXPECT_EQ(h.view().rowCount(), 1);
}

TEST(QtResultList, SelectionGoesBothWays) {
    ListHarness h;
    for (int i = 0; i < 100; ++i) h.add("\\\\PC1\\S" + std::to_string(i));
    h.app->processMessages();
    ui::ResultListView& view = h.view();
    QTest::mouseClick(&view, Qt::LeftButton, {}, view.rowRect(1).center());
    EXPECT_EQ(h.form->ResList.selectedIndex(), 1);
    EXPECT_EQ(view.selectedRow(), 1);
    struct Key {
        Qt::Key key;
        int row;
    };
    const int page = view.scrollBar().pageStep() - 1;
    for (const Key& k : {Key{Qt::Key_Down, 2}, Key{Qt::Key_Up, 1}, Key{Qt::Key_PageDown, 1 + page}, Key{Qt::Key_End, 99},
                         Key{Qt::Key_Down, 99}, Key{Qt::Key_PageUp, 99 - page}, Key{Qt::Key_Home, 0}, Key{Qt::Key_Up, 0}}) {
        QTest::keyClick(&view, k.key);
        EXPECT_EQ(h.form->ResList.selectedIndex(), k.row) << k.key;
        EXPECT_LE(view.topRow(), k.row) << k.key;
        EXPECT_FALSE(view.rowRect(k.row).isEmpty()) << k.key << ": the selected row is in view";
    }

    h.form->ResList.setSelectedIndex(50);
    EXPECT_EQ(view.selectedRow(), 50);
    EXPECT_FALSE(view.rowRect(50).isEmpty());
    // A row appended but not yet taken in by the view can still be selected from the model.
    h.add("\\\\PC1\\LAST");
    h.form->ResList.setSelectedIndex(100);
    EXPECT_EQ(view.selectedRow(), 100);
    EXPECT_EQ(view.rowCount(), 101);
}

TEST(QtResultList, TheWheelScrollsAndTheSelectionStays) {
    ListHarness h;
    for (int i = 0; i < 100; ++i) h.add("\\\\PC1\\S" + std::to_string(i));
    h.app->processMessages();
    h.form->ResList.setSelectedIndex(0);
    QWheelEvent wheel(QPointF(20, 20), h.view().mapToGlobal(QPointF(20, 20)), {}, QPoint(0, -120), Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&h.view(), &wheel);
    EXPECT_EQ(h.view().topRow(), QApplication::wheelScrollLines());
    EXPECT_EQ(h.form->ResList.selectedIndex(), 0);
}

TEST(QtResultList, DoubleClickOpensTheSelectedEntry) {
    ListHarness h;
    h.add("\\\\PC1\\DOCS");
    h.add("\\\\PC1\\MUSIC");
    h.app->processMessages();
    QTest::mouseDClick(&h.view(), Qt::LeftButton, {}, h.view().rowRect(1).center());
    ASSERT_EQ(h.fakes.shell.opened.size(), 1u);
    EXPECT_EQ(h.fakes.shell.opened[0], "\\\\PC1\\MUSIC");
}

TEST(QtResultList, DoubleClickOnAnEmptyListShowsTheErrorReport) {
    ListHarness h;
    BoxAnswerer answerer(pressKey(Qt::Key_Return));
    QTest::mouseDClick(&h.view(), Qt::LeftButton, {}, QPoint(40, 40));
    ASSERT_EQ(answerer.seen().size(), 1u);
    EXPECT_EQ(answerer.seen()[0].title, "Varnolet");
    EXPECT_EQ(answerer.seen()[0].text, "List index out of bounds (-1)");
    EXPECT_TRUE(answerer.seen()[0].icon);
    EXPECT_TRUE(h.fakes.shell.opened.empty());
}

TEST(QtResultList, AnOpenerThatFailsLaterIsReportedThroughTheEventQueue) {
    ListHarness h;
    h.add("\\\\PC1\\DOCS");
    h.app->processMessages();
    BoxAnswerer answerer(pressKey(Qt::Key_Return));
    QTest::mouseDClick(&h.view(), Qt::LeftButton, {}, h.view().rowRect(0).center());
    ASSERT_EQ(h.fakes.shell.failLater.size(), 1u);
    EXPECT_EQ(h.app->handlersRunning(), 0);

    // The opener's end is noticed on another thread; the box comes from the next pump.
    std::thread reaper(h.fakes.shell.failLater[0]);
    reaper.join();
    EXPECT_TRUE(answerer.seen().empty());
    h.app->processMessages();
    ASSERT_EQ(answerer.seen().size(), 1u);
    EXPECT_EQ(answerer.seen()[0].title, "Varnolet");
    EXPECT_EQ(answerer.seen()[0].text, "Ошибка открытия \\\\PC1\\DOCS");
    EXPECT_FALSE(answerer.seen()[0].icon);
}

} // namespace
