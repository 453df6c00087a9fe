// The event loop on Qt: closing the window ends it, at once when no handler runs, or
// when the handler that is running (a scan pumping messages) returns.
#include "tests/unit/qt/QtHarness.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

// Ends a loop that the test failed to end, so that the failure shows instead of a hang.
struct Deadline {
    bool expired = false;
    Scheduled timer{10000, [this] {
                        expired = true;
                        QCoreApplication::exit(1);
                    }};
};

TEST(QtRun, ClosingTheIdleWindowEndsTheRun) {
    QtHarness h;
    Deadline deadline;
    const Scheduled close(0, [&] { h.window().close(); });
    h.app->run(*h.form);
    EXPECT_FALSE(deadline.expired);
    EXPECT_EQ(h.app->window(*h.form), nullptr);
}

TEST(QtRun, ClosingDuringAHandlerKeepsTheWindowUntilItReturns) {
    QtHarness h;
    Deadline deadline;
    bool shownAfterClose = false;
    bool shownWhenDone = false;
    int pumpsAfterClose = 0;
    h.form->Button1.OnClick = [&](ui::Control&) {
        bool closed = false;
        const Scheduled close(0, [&] {
            h.window().close();
            shownAfterClose = h.window().isVisible();
            closed = true;
        });
        // A long handler: it pumps on after the close, as a scan does.
        while (!closed || pumpsAfterClose < 100) {
            h.app->processMessages();
            if (closed) ++pumpsAfterClose;
        }
        shownWhenDone = h.window().isVisible();
    };
    const Scheduled click(0, [&] { QTest::mouseClick(&h.widget(h.form->Button1), Qt::LeftButton); });
    h.app->run(*h.form);
    EXPECT_FALSE(deadline.expired);
    EXPECT_TRUE(shownAfterClose);
    EXPECT_TRUE(shownWhenDone);
    EXPECT_EQ(pumpsAfterClose, 100);
}

} // namespace
