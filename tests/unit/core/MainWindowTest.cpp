/*
 * Drives the main window as a user would, through ticks, typing, clicks and double clicks, and
 * reads the outcome from the widgets, the recorded message boxes and the fake services. It covers
 * the state after loading, the rules between the search boxes, the exit prompt and the opening of
 * a listed result. Message boxes pile up in the application, so a check that none appeared comes
 * before the step that causes one.
 */
#include "tests/unit/core/FormFixture.h"

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(MainWindow, StartsAsDesigned) {
    FormHarness h;
    TForm1& f = h.form;
    EXPECT_EQ(f.bounds().left, 266);
    EXPECT_EQ(f.bounds().top, 140);
    EXPECT_EQ(f.clientWidth(), 525);
    EXPECT_EQ(f.clientHeight(), 448);
    EXPECT_FALSE(f.maximizable());
    for (const ui::CheckBox* box : {&f.ChDisk, &f.ChPrinter, &f.ChFile, &f.ChSub}) EXPECT_FALSE(box->checked());
    EXPECT_FALSE(f.Edit1.visible());
    EXPECT_FALSE(f.ChSub.visible());
    EXPECT_EQ(f.Edit1.text(), "");
    EXPECT_EQ(f.Label1.caption(), "");
    EXPECT_EQ(f.Label2.caption(), "");
    EXPECT_EQ(f.ResList.count(), 0u);
    EXPECT_EQ(f.firstInTabOrder(), &f.Button1);
    // Anchored on all four sides, the list is resized with the window.
    EXPECT_EQ(f.ResList.anchors(), unsigned(ui::AnchorLeft | ui::AnchorTop | ui::AnchorRight | ui::AnchorBottom));
    EXPECT_EQ(f.IdIcmpClient1.ReceiveTimeout, 100);
    EXPECT_EQ(f.ResType, 0);
    EXPECT_EQ(f.ChSub.parent(), &f.GroupBox1);
    EXPECT_EQ(f.ResList.parent(), &f);
}

// The criteria rules: clicks by the user, then what is ticked and shown.
TEST(MainWindow, CriteriaRules) {
    // The values index the boxes array in the loop below, so both must keep the same order.
    enum Box { Disk, Printer, File };
    struct Case {
        const char* name;
        std::vector<std::pair<Box, bool>> clicks;
        bool disk, printer, file, editShown, subShown;
    };
    // Ticking files clears disks and printers, and ticking either of those clears files and hides
    // both extra controls. Clearing files by hand hides only the mask: after File on, File off,
    // Edit1 is gone while ChSub still shows, until a later Disk tick hides it too.
    const Case cases[] = {
        {"files", {{File, true}}, false, false, true, true, true},
        {"files off by hand", {{File, true}, {File, false}}, false, false, false, false, true},
        {"files then disks", {{File, true}, {Disk, true}}, true, false, false, false, false},
        {"files then printers", {{File, true}, {Printer, true}}, false, true, false, false, false},
        {"disks and printers", {{Disk, true}, {Printer, true}}, true, true, false, false, false},
        {"disks and printers, one off", {{Disk, true}, {Printer, true}, {Disk, false}}, false, true, false, false, false},
        {"disks, printers, then files", {{Disk, true}, {Printer, true}, {File, true}}, false, false, true, true, true},
        {"files off, then disks", {{File, true}, {File, false}, {Disk, true}}, true, false, false, false, false},
    };
    for (const Case& c : cases) {
        // A new window for each case, so that ticks do not carry over.
        FormHarness h;
        ui::CheckBox* boxes[] = {&h.form.ChDisk, &h.form.ChPrinter, &h.form.ChFile};
        for (auto [box, tick] : c.clicks) h.app.userSetChecked(*boxes[box], tick);
        EXPECT_EQ(h.form.ChDisk.checked(), c.disk) << c.name;
        EXPECT_EQ(h.form.ChPrinter.checked(), c.printer) << c.name;
        EXPECT_EQ(h.form.ChFile.checked(), c.file) << c.name;
        EXPECT_EQ(h.form.Edit1.visible(), c.editShown) << c.name;
        EXPECT_EQ(h.form.ChSub.visible(), c.subShown) << c.name;
    }
}

TEST(MainWindow, MaskAndSubfolderTickSurviveWhileHidden) {
    FormHarness h;
    h.app.userSetChecked(h.form.ChFile, true);
    h.app.userType(h.form.Edit1, "*.doc");
    h.app.userSetChecked(h.form.ChSub, true);
    // Ticking disks hides the mask, but neither the typed mask nor the subfolder tick is reset.
    h.app.userSetChecked(h.form.ChDisk, true);
    EXPECT_FALSE(h.form.Edit1.visible());
    h.app.userSetChecked(h.form.ChFile, true);
    EXPECT_TRUE(h.form.Edit1.visible());
    EXPECT_EQ(h.form.Edit1.text(), "*.doc");
    EXPECT_TRUE(h.form.ChSub.checked());
}

TEST(MainWindow, ExitPromptAnsweredNoChangesNothing) {
    FormHarness h;
    // No responder is set, so the box is left to its default answer, which must not count as yes.
    h.app.userClick(h.form.Button2);
    ASSERT_EQ(h.app.boxes().size(), 1u);
    const auto& box = h.app.boxes()[0];
    EXPECT_EQ(box.kind, ui::HeadlessApplication::Box::Kind::System);
    EXPECT_EQ(box.text, "Exit Varnolet?");
    EXPECT_EQ(box.title, "Exit");
    EXPECT_EQ(box.flags, ui::MB_YESNO);
    EXPECT_FALSE(h.app.quitRequested());
}

TEST(MainWindowDeathTest, ExitPromptAnsweredYesEndsTheProcessAtOnceWithCodeZero) {
    // EXPECT_EXIT runs the block in a child process, so the fake may end it for real. Exit code 3
    // marks a click that returned, which keeps a prompt without effect from passing as code 0.
    EXPECT_EXIT(
        {
            FormHarness h;
            h.fakes.process.really = true;
            h.app.responder = [](const ui::HeadlessApplication::Box&) { return ui::IDYES; };
            h.app.userClick(h.form.Button2);
            std::exit(3); // not reached when the prompt ends the process
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(MainWindow, DoubleClickOnTheEmptyListReportsTheIndexErrorAndOpensNothing) {
    FormHarness h;
    // With nothing selected the index is -1, and the failed item access reaches the user as an
    // error report, not as the plain box used for a failed open.
    h.app.userDoubleClick(h.form.ResList);
    ASSERT_EQ(h.app.boxes().size(), 1u);
    EXPECT_EQ(h.app.boxes()[0].kind, ui::HeadlessApplication::Box::Kind::ErrorReport);
    EXPECT_EQ(h.app.boxes()[0].title, "Varnolet");
    EXPECT_EQ(h.app.boxes()[0].text, "List index out of bounds (-1)");
    EXPECT_TRUE(h.fakes.shell.opened.empty());
}

TEST(MainWindow, DoubleClickOpensTheSelectedEntryOrSaysItCouldNot) {
    FormHarness h;
    h.form.ResList.add("\\\\PC1\\DOCS");
    h.form.ResList.add("\\\\PC2\\Общие");
    h.app.userSelect(h.form.ResList, 1);
    h.app.userDoubleClick(h.form.ResList);
    EXPECT_EQ(h.fakes.shell.opened, (std::vector<std::string>{"\\\\PC2\\Общие"}));
    EXPECT_TRUE(h.app.boxes().empty());

    // The selection stays on entry 1, so the same path is tried again and now appears in the
    // message.
    h.fakes.shell.succeed = false;
    h.app.userDoubleClick(h.form.ResList);
    ASSERT_EQ(h.app.boxes().size(), 1u);
    EXPECT_EQ(h.app.boxes()[0].kind, ui::HeadlessApplication::Box::Kind::Plain);
    EXPECT_EQ(h.app.boxes()[0].text, "Ошибка открытия \\\\PC2\\Общие");
    EXPECT_EQ(h.form.ResList.count(), 2u);
}

TEST(MainWindow, AnOpenerThatFailsLaterIsReportedByTheEventQueue) {
    FormHarness h;
    h.form.ResList.add("\\\\PC1\\DOCS");
    h.app.userSelect(h.form.ResList, 0);
    h.app.userDoubleClick(h.form.ResList);
    ASSERT_EQ(h.fakes.shell.failLater.size(), 1u);
    EXPECT_TRUE(h.app.boxes().empty());

    // The opener's end is noticed on another thread; the box waits for the next pump.
    std::thread reaper(h.fakes.shell.failLater[0]);
    // Joining first means the callback has finished, so the empty list checked next is no matter
    // of timing.
    reaper.join();
    EXPECT_TRUE(h.app.boxes().empty());
    h.app.processMessages();
    ASSERT_EQ(h.app.boxes().size(), 1u);
    EXPECT_EQ(h.app.boxes()[0].kind, ui::HeadlessApplication::Box::Kind::Plain);
    EXPECT_EQ(h.app.boxes()[0].text, "Ошибка открытия \\\\PC1\\DOCS");
}

} // namespace
