// The modal boxes on Qt: title, icon, buttons and keys, wrapping and placement.
#include "tests/unit/qt/QtHarness.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Showing a box blocks in its own event loop, so the answerer is built before it and acts from its
// 10 ms timer. A single entry in seen() means the first answer closed the box; one still open at
// the next tick would be recorded again.
TEST(QtMessageBoxes, PlainBoxIsClosedByItsOkButtonEnterOrEsc) {
    QtHarness h(false);
    const std::function<void(ui::MessageDialog&)> answers[] = {
        clickButton(QDialogButtonBox::Ok), pressKey(Qt::Key_Return), pressKey(Qt::Key_Enter), pressKey(Qt::Key_Escape)};
    for (const auto& answer : answers) {
        BoxAnswerer answerer(answer);
        h.app->showMessage("Bad Dll Load");
        // ASSERT rather than EXPECT, because the next lines index the first entry.
        ASSERT_EQ(answerer.seen().size(), 1u);
        EXPECT_EQ(answerer.seen()[0].title, "Varnolet");
        EXPECT_EQ(answerer.seen()[0].text, "Bad Dll Load");
        EXPECT_FALSE(answerer.seen()[0].icon);
    }
}

// Each case checks the returned code as well as the closing. Esc must count as No although neither
// button was pressed, and Enter must reach Yes without the focus being moved first.
TEST(QtMessageBoxes, YesNoBoxAnswers) {
    QtHarness h(false);
    struct Case {
        const char* name;
        std::function<void(ui::MessageDialog&)> answer;
        int expected;
    };
    const Case cases[] = {
        {"Enter picks Yes, the default", pressKey(Qt::Key_Return), ui::IDYES},
        {"Yes", clickButton(QDialogButtonBox::Yes), ui::IDYES},
        {"No", clickButton(QDialogButtonBox::No), ui::IDNO},
        {"Esc", pressKey(Qt::Key_Escape), ui::IDNO},
    };
    for (const Case& c : cases) {
        BoxAnswerer answerer(c.answer);
        EXPECT_EQ(h.app->messageBox("Exit Varnolet?", "Exit", ui::MB_YESNO), c.expected) << c.name;
        ASSERT_EQ(answerer.seen().size(), 1u) << c.name;
        EXPECT_EQ(answerer.seen()[0].title, "Exit");
        EXPECT_FALSE(answerer.seen()[0].icon);
    }
}

// The exceptions must not escape userClick: each ends as a box titled with the application's
// title. The text is tidied on the way: "\r\n" becomes "\n" and a full stop is added where the
// message lacks one, so the first message, which already ends in one, stays as it is.
TEST(QtMessageBoxes, AnExceptionFromAHandlerIsReportedWithTheErrorIcon) {
    QtHarness h;
    h.form->Button1.OnClick = [](ui::Control&) { throw std::runtime_error("Cannot allocate socket."); };
    h.form->Button2.OnClick = [](ui::Control&) { throw std::runtime_error("Socket Error # 13\r\nPermission denied"); };
    // One answerer serves both clicks, so seen() keeps the two reports in click order.
    BoxAnswerer answerer(pressKey(Qt::Key_Return));
    h.app->userClick(h.form->Button1);
    h.app->userClick(h.form->Button2);
    ASSERT_EQ(answerer.seen().size(), 2u);
    EXPECT_EQ(answerer.seen()[0].title, "Varnolet");
    EXPECT_EQ(answerer.seen()[0].text, "Cannot allocate socket.");
    EXPECT_TRUE(answerer.seen()[0].icon);
    EXPECT_EQ(answerer.seen()[1].text, "Socket Error # 13\nPermission denied.");
}

TEST(QtMessageBoxes, TextIsPlainWrappedToHalfTheScreenAndTheBoxIsCentred) {
    QtHarness h(false);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // With no blank in its 309 characters, this text can only be wrapped by breaking inside the
    // word.
    const std::string longPath = "\\\\SERVER\\" + std::string(300, 'x');
    // The tags would vanish from the display if the label took the text as rich text, and the run
    // of blanks tries a break where many stand together.
    const std::string words = "<b>not bold</b> " + std::string(60, ' ') + [] {
        std::string s;
        for (int i = 0; i < 80; ++i) s += "word" + std::to_string(i) + " ";
        return s;
    }();
    for (const std::string& text : {longPath, words}) {
        QString shown;
        int widest = 0;
        BoxAnswerer answerer([&](ui::MessageDialog& box) {
            // text() holds the wrapped text with its line breaks, so the label showing it is found
            // by equality, which passes over other labels such as an icon's.
            shown = box.text();
            const QLabel* label = nullptr;
            for (const QLabel* l : box.findChildren<QLabel*>())
                if (l->text() == shown) label = l;
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
            // Measured with the label's own font, since the limit is in pixels and not in
            // characters.
            for (const QString& line : shown.split('\n'))
                widest = std::max(widest, label->fontMetrics().horizontalAdvance(line));
            box.button(QDialogButtonBox::Ok)->click();
        });
        h.app->showMessage("Ошибка открытия " + text);
        ASSERT_EQ(answerer.seen().size(), 1u);
        EXPECT_GT(shown.count('\n'), 0);
        EXPECT_LE(widest, screen.width() / 2);
        // Nothing of the text is lost to the wrapping but the blanks it broke at.
        EXPECT_EQ(QString(shown).remove('\n').remove(' '),
                  QString::fromStdString("Ошибка открытия " + text).remove(' '));
        const QRect box = answerer.seen()[0].geometry;
        // Two pixels of slack absorb the rounding of centres to whole pixels.
        EXPECT_LE(std::abs(box.center().x() - screen.center().x()), 2);
        EXPECT_LE(std::abs(box.center().y() - screen.center().y()), 2);
    }
}

TEST(QtMessageBoxes, AreLaidOutAsTheDesktopsOwn) {
    QtHarness h(false);
    struct Case {
        const char* name;
        std::function<void()> show;
        bool icon;
    };
    const Case cases[] = {
        {"plain, short text and a longer title", [&] { h.app->showMessage("Bad Dll Load"); }, false},
        {"exit prompt", [&] { h.app->messageBox("Exit Varnolet?", "Exit", ui::MB_YESNO); }, false},
        {"error report", [&] { h.app->messageBox("Cannot allocate socket.", "Varnolet", ui::MB_OK | ui::MB_ICONERROR); },
         true},
    };
    for (const Case& c : cases) {
        // The layout is checked inside the answer, while the box is open and its widgets have
        // their final places.
        BoxAnswerer answerer([&](ui::MessageDialog& box) {
            QFont bold = box.font();
            bold.setBold(true);
            // Room for the whole title beside the title bar's close button.
            EXPECT_GE(box.width(), QFontMetrics(bold).horizontalAdvance(box.windowTitle()) +
                                       2 * box.style()->pixelMetric(QStyle::PM_TitleBarHeight))
                << c.name;
            const QRect text = box.textLabel().geometry();
            if (c.icon) {
                const QRect icon = box.iconLabel().geometry();
                EXPECT_LT(icon.right(), text.left()) << c.name << ": the text is beside the icon";
                EXPECT_LE(text.top(), icon.center().y()) << c.name;
                EXPECT_GE(text.bottom(), icon.center().y()) << c.name;
            } else {
                // Without an icon the text starts at the box's margin.
                EXPECT_LE(text.left(), box.layout()->contentsMargins().left()) << c.name;
            }
            // The buttons, without icons, centred as a group.
            int left = box.width();
            // Both edges start at the opposite side, so the first button replaces them. Positions
            // are mapped to the box because a button's own are relative to its parent. In a box
            // 200 wide with buttons from 60 to 140, the middle is (60 + 140) / 2 = 100, half the
            // width.
            int right = 0;
            for (QAbstractButton* button : box.findChildren<QAbstractButton*>()) {
                EXPECT_TRUE(button->icon().isNull()) << c.name << ": " << button->text().toStdString();
                left = std::min(left, button->mapTo(&box, QPoint(0, 0)).x());
                right = std::max(right, button->mapTo(&box, QPoint(button->width(), 0)).x());
            }
            EXPECT_LE(std::abs((left + right) / 2 - box.width() / 2), 2) << c.name;
            // Esc closes the OK boxes and the Yes/No box alike, so one answer serves all the
            // cases.
            QTest::keyClick(&box, Qt::Key_Escape);
        });
        c.show();
        ASSERT_EQ(answerer.seen().size(), 1u) << c.name;
        EXPECT_EQ(answerer.seen()[0].icon, c.icon) << c.name;
    }
}

} // namespace
