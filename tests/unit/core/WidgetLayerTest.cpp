/*
 * Exercises the controls and the application object without a real window. The control tests build
 * widgets on a form and call them directly, while the application tests send input through the
 * user calls of the headless application, so handlers run under its rules for exceptions, closing
 * and disabled groups. Events scripted with at() run only when processMessages pumps, which lets a
 * test make something happen in the middle of a handler. Error reports end up in boxes(), where
 * the tests read them back.
 */
#include "ui/Controls.h"
#include "ui/Form.h"
#include "ui/headless/HeadlessApplication.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The last character is compared with '.' (0x2E): ')' is 0x29 and ',' is 0x2C, so both stay, while
// 'd' is 0x64 and gets a stop. The Cyrillic text ends in a byte above 0x7F, which has to rank
// above the stop too; compared as a signed char it would be negative.
TEST(ErrorReport, AddsAFullStopOnlyAfterCharactersThatSortAfterIt) {
    const struct {
        const char* message;
        const char* shown;
    } cases[] = {
        {"List index out of bounds (-1)", "List index out of bounds (-1)"},
        {"Cannot allocate socket.", "Cannot allocate socket."},
        {"Non-echo type response received", "Non-echo type response received."},
        {"Unable to insert a line", "Unable to insert a line."},
        {"Сбой", "Сбой."},
        {"ends with a comma,", "ends with a comma,"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ui::Application::errorReportText(c.message), c.shown) << c.message;
}

TEST(CheckBox, HandlerRunsOnRealChangesOnlyAndNestedWhenSetByAnotherHandler) {
    ui::Form form("f");
    ui::CheckBox a("a", &form), b("b", &form);
    std::vector<std::string> calls;
    a.OnClick = [&](ui::Control&) {
        calls.push_back("a>");
        // b is checked by the time this runs, so it is a real change and b's handler runs at once,
        // between the two marks of a.
        b.setChecked(false);
        calls.push_back("a<");
    };
    b.OnClick = [&](ui::Control&) { calls.push_back("b"); };

    a.setChecked(false); // no change: nothing runs
    EXPECT_TRUE(calls.empty());
    // Gives a's handler something to change, and accounts for the first "b" in the list.
    b.setChecked(true);
    a.setChecked(true);
    EXPECT_EQ(calls, (std::vector<std::string>{"b", "a>", "b", "a<"}));
}

TEST(ListBox, ReadingOutsideTheListRaisesTheIndexError) {
    ui::Form form("f");
    ui::ListBox list("l", &form);
    // With nothing selected the index is -1, and passing it on unchecked is what puts the "(-1)"
    // into the message below.
    EXPECT_EQ(list.selectedIndex(), -1);
    try {
        (void)list.itemAt(list.selectedIndex());
        FAIL() << "no error";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "List index out of bounds (-1)");
    }
    list.add("\\\\PC1\\DOCS");
    // An empty text is an entry like the others: it takes index 1, so the last valid index is 2
    // and 3 is the first one outside.
    list.add("");
    list.add("\\\\PC1\\Принтер");
    EXPECT_EQ(list.itemAt(2), "\\\\PC1\\Принтер");
    EXPECT_EQ(list.itemAt(1), "");
    EXPECT_THROW((void)list.itemAt(3), std::out_of_range);
    // Selects an entry so that clear() has a selection to reset.
    list.setSelectedIndex(2);
    list.clear();
    EXPECT_EQ(list.count(), 0u);
    EXPECT_EQ(list.selectedIndex(), -1);
}

TEST(ListBox, KeepsEveryTextWholeAcrossItsStorageBlocks) {
    ui::Form form("f");
    ui::ListBox list("l", &form);
    // Lengths from 0 up, so that texts end exactly at, and fall just past, the ends of
    // blocks; one text longer than any block.
    const auto text = [](std::size_t i) {
        // A text of 3 MiB among the short ones, with entries before and after it that must stay
        // whole as well.
        if (i == 70000) return std::string(3u << 20, 'L');
        // The number at the end makes each short text different, so a mixed-up entry shows; 100
        // gives "www100" (100 % 97 = 3 letters, 100 % 26 = 22, a 'w').
        return std::string(i % 97, static_cast<char>('a' + i % 26)) + std::to_string(i);
    };
    const std::size_t entries = 150000;
    // The second round fills the same list again, which shows that clear() leaves its storage fit
    // for use.
    for (int round = 0; round < 2; ++round) {
        for (std::size_t i = 0; i < entries; ++i) list.add(text(i));
        ASSERT_EQ(list.count(), entries);
        for (std::size_t i = 0; i < entries; ++i) ASSERT_EQ(list.item(i), text(i)) << "entry " << i;
        list.clear();
        EXPECT_EQ(list.count(), 0u);
    }
}

TEST(ListBox, AFullListRefusesTheLineAndKeepsWhatItHas) {
    ui::Form form("f");
    ui::ListBox list("l", &form);
    list.setCapacity(2);
    list.add("one");
    list.add("two");
    try {
        list.add("three");
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Unable to insert a line");
    }
    // The refused line must leave no trace, neither in the count nor in the entries before it.
    ASSERT_EQ(list.count(), 2u);
    EXPECT_EQ(list.item(0), "one");
    EXPECT_EQ(list.item(1), "two");
}

TEST(Application, AnExceptionLeavingAHandlerIsReportedAndTheProgramGoesOn) {
    ui::HeadlessApplication app;
    app.setTitle("Varnolet");
    ui::Form form("f");
    ui::Button button("b", &form);
    int runs = 0;
    button.OnClick = [&](ui::Control&) {
        ++runs;
        throw std::runtime_error("Non-echo type response received");
    };
    app.userClick(button);
    // The second click shows that the exception from the first one ended neither the program nor
    // the button's handler.
    app.userClick(button);
    EXPECT_EQ(runs, 2);
    ASSERT_EQ(app.boxes().size(), 2u);
    EXPECT_EQ(app.boxes()[0].kind, ui::HeadlessApplication::Box::Kind::ErrorReport);
    EXPECT_EQ(app.boxes()[0].title, "Varnolet");
    EXPECT_EQ(app.boxes()[0].text, "Non-echo type response received.");
    // Only the icon bit is compared, so other flags may be set beside it.
    EXPECT_EQ(app.boxes()[0].flags & ui::MB_ICONERROR, ui::MB_ICONERROR);
}

TEST(Application, ClosingDuringAHandlerWaitsForTheOutermostHandlerToReturn) {
    ui::HeadlessApplication app;
    ui::Form form("f");
    ui::Button button("b", &form);
    // Starts as true, so that the test fails if the handler never gets to write it.
    bool quitSeenInside = true;
    button.OnClick = [&](ui::Control&) {
        app.processMessages(); // the close arrives here
        quitSeenInside = app.quitRequested();
    };
    // The close comes at the first pump, which is the one inside the click handler. It returns
    // false because it has to wait, and takes effect once userClick has unwound.
    app.at(1, [&] { EXPECT_FALSE(app.userClose()); });
    app.userClick(button);
    EXPECT_FALSE(quitSeenInside);
    EXPECT_TRUE(app.quitRequested());
}

TEST(Application, InputToADisabledGroupReachesNoneOfItsControls) {
    ui::HeadlessApplication app;
    ui::Form form("f");
    ui::GroupBox group("g", &form);
    ui::CheckBox box("c", &group);
    ui::Edit edit("e", &group);
    // Only the group is disabled; the two controls are not touched themselves, so the input has to
    // be stopped by looking at their parent.
    group.setEnabled(false);
    app.userSetChecked(box, true);
    app.userType(edit, "*.txt");
    EXPECT_FALSE(box.checked());
    EXPECT_EQ(edit.text(), "");
}

TEST(HeadlessApplication, DeliversScriptedEventsAtTheirPumpInOrder) {
    ui::HeadlessApplication app;
    std::vector<int> seen;
    // The first argument is the number of the pump, counted from 1. Events of one pump run in the
    // order they were added, so 2 comes before 22, while 1 runs first although it was added later.
    app.at(2, [&] { seen.push_back(2); });
    app.at(1, [&] { seen.push_back(1); });
    app.at(2, [&] { seen.push_back(22); });
    app.processMessages();
    EXPECT_EQ(seen, (std::vector<int>{1}));
    app.processMessages();
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 22}));
}

} // namespace
