// The main window on Qt: laid out as designed, mirroring the model, and handing what
// the user does back to the model's rules.
#include "tests/unit/qt/QtHarness.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

QRect rect(int left, int top, int width, int height) { return QRect(left, top, width, height); }

// Checks the window and its controls against their design positions, which hold as plain pixels at
// 96 dpi only.
TEST(QtMainWindow, IsLaidOutAsDesigned) {
    QtHarness h;
    // Fatal, because at another dpi the numbers below would be scaled and each comparison would
    // fail for that one reason.
    ASSERT_EQ(QGuiApplication::primaryScreen()->logicalDotsPerInch(), 96);
    ui::FormWindow& w = h.window();
    EXPECT_EQ(w.frameGeometry().topLeft(), QPoint(266, 140));
    EXPECT_EQ(w.size(), QSize(525, 448));
    TForm1& f = *h.form;
    // Positions are relative to the parent widget, so those of the check boxes and Edit1 count
    // from the group's corner. The labels are 0 wide because their captions are still empty.
    const std::pair<const ui::Control*, QRect> designed[] = {
        {&f.GroupBox1, rect(20, 16, 477, 73)}, {&f.ChDisk, rect(8, 25, 81, 17)},
        {&f.ChPrinter, rect(97, 25, 81, 17)},  {&f.ChFile, rect(192, 21, 65, 25)},
        {&f.Edit1, rect(272, 21, 193, 21)},    {&f.ChSub, rect(273, 49, 159, 17)},
        {&f.ResList, rect(20, 96, 481, 265)},  {&f.Button1, rect(372, 376, 129, 25)},
        {&f.Button2, rect(373, 416, 129, 24)}, {&f.Label1, rect(24, 376, 0, 13)},
        {&f.Label2, rect(24, 400, 0, 13)},
    };
    for (const auto& [control, geometry] : designed) EXPECT_EQ(h.widget(*control).geometry(), geometry) << control->name();
    // The boxes inside the group are the group widget's children.
    EXPECT_EQ(h.widget(f.ChSub).parentWidget(), &h.widget(f.GroupBox1));
    EXPECT_FALSE(w.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(w.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(QApplication::windowIcon().availableSizes().isEmpty());
}

TEST(QtMainWindow, ScalesTheDesignWithTheLogicalDpi) {
    // An offscreen screen of 144 dpi, drawn at one device pixel per logical pixel.
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string config = folder.filePath("screen-144dpi.json").toStdString();
    // The stream is a temporary, so the file is written out and closed at the end of this
    // statement, before Qt reads it.
    std::ofstream(config) << R"({"screens": [{"name": "Wide", "x": 0, "y": 0, "width": 1600, "height": 1200,
                                             "logicalDpi": 144, "logicalBaseDpi": 144, "dpr": 1}]})";
    // Qt reads this variable when the application object starts, so it has to be set before the
    // harness is made.
    setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).c_str(), 1);
    QtHarness h;
    // Put back for the tests that follow: the configuration file goes with its folder when this
    // test ends.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ASSERT_EQ(QGuiApplication::primaryScreen()->logicalDotsPerInch(), 144);
    // The factor is 144 / 96 = 1.5, so 266 becomes 399 and 140 becomes 210. Halves go up: the
    // width of 525 gives 787.5 and is expected as 788.
    EXPECT_EQ(h.window().frameGeometry().topLeft(), QPoint(399, 210));
    EXPECT_EQ(h.window().size(), QSize(788, 672));
    EXPECT_EQ(h.widget(h.form->ResList).geometry(), rect(30, 144, 722, 398));
    // The design's 192, 21, 65, 25 becomes 288, 31.5, 97.5, 37.5 before rounding.
    EXPECT_EQ(h.widget(h.form->ChFile).geometry(), rect(288, 32, 98, 38));
    EXPECT_EQ(h.widget(h.form->Label1).height(), 20);
}

TEST(QtMainWindow, ResizingGrowsOnlyTheResultList) {
    QtHarness h;
    TForm1& f = *h.form;
    // Gives the label a width, so that the comparison after resizing is not between two empty
    // rectangles.
    f.Label1.setCaption("Probing PC1");
    const QRect button1 = h.widget(f.Button1).geometry();
    const QRect button2 = h.widget(f.Button2).geometry();
    const QRect label1 = h.widget(f.Label1).geometry();
    const QRect group = h.widget(f.GroupBox1).geometry();

    // The window grows from 525 x 448 by 200 and 100, and the list takes all of it: 481 + 200 =
    // 681 and 265 + 100 = 365.
    h.window().resize(725, 548);
    EXPECT_EQ(h.widget(f.ResList).geometry(), rect(20, 96, 681, 365));
    EXPECT_EQ(h.widget(f.Button1).geometry(), button1);
    EXPECT_EQ(h.widget(f.Button2).geometry(), button2);
    EXPECT_EQ(h.widget(f.Label1).geometry(), label1);
    EXPECT_EQ(h.widget(f.GroupBox1).geometry(), group);

    // The same rule holds below the design size: 100 narrower and 48 lower than designed leaves
    // 381 x 217.
    h.window().resize(425, 400);
    EXPECT_EQ(h.widget(f.ResList).geometry(), rect(20, 96, 381, 217));
    EXPECT_EQ(h.widget(f.Button1).geometry(), button1);
}

TEST(QtMainWindow, ShowsTheModuleTextsAndFollowsTheModel) {
    QtHarness h;
    TForm1& f = *h.form;
    EXPECT_EQ(h.window().windowTitle(), "Varnolet - network resource scanner");
    EXPECT_EQ(h.widget<QGroupBox>(f.GroupBox1).title(), "Search criteria");
    EXPECT_EQ(h.widget<QPushButton>(f.Button1).text(), "Scan");
    EXPECT_EQ(h.widget<QPushButton>(f.Button2).text(), "Exit");
    EXPECT_EQ(h.widget<QCheckBox>(f.ChSub).text(), "Search subfolders");
    // These two belong to the file search and stay hidden until ChFile is ticked.
    EXPECT_FALSE(h.widget(f.Edit1).isVisible());
    EXPECT_FALSE(h.widget(f.ChSub).isVisible());

    // What the program changes while it runs reaches the widgets at once.
    f.Button1.setCaption("Stop");
    f.GroupBox1.setEnabled(false);
    f.Edit1.setText("*.doc");
    f.ChSub.setChecked(true);
    // The tags are there to show that a status line is not read as rich text, since names in it
    // could contain such characters.
    f.Label1.setCaption("Probing <b>PC1</b>");
    EXPECT_EQ(h.widget<QPushButton>(f.Button1).text(), "Stop");
    EXPECT_FALSE(h.widget(f.GroupBox1).isEnabled());
    EXPECT_EQ(h.widget<QLineEdit>(f.Edit1).text(), "*.doc");
    EXPECT_TRUE(h.widget<QCheckBox>(f.ChSub).isChecked());
    // Status lines are plain text, as wide as that text.
    auto& label = h.widget<QLabel>(f.Label1);
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
    EXPECT_EQ(label.text(), "Probing <b>PC1</b>");
    // Measured with the tags as ordinary characters; the check after it rules out that both widths
    // are merely zero.
    EXPECT_EQ(label.width(), label.fontMetrics().horizontalAdvance("Probing <b>PC1</b>"));
    EXPECT_GT(label.width(), 0);
}

TEST(QtMainWindow, TheGroupsTitleSitsOnItsFrameLine) {
    QtHarness h;
    auto& group = h.widget<QGroupBox>(h.form->GroupBox1);
    // The widget is drawn into an image, so the checks below compare real pixels with the
    // palette's colours.
    const QImage image = group.grab().toImage();
    const QFontMetrics metrics = group.fontMetrics();
    const int line = metrics.height() / 2;
    const QRgb background = group.palette().color(QPalette::Window).rgb();
    const QRgb dark = group.palette().color(QPalette::Dark).rgb();
    // The frame's top line runs through the middle of the title's row: left of the title
    // and past its end it is drawn, across the title it is not.
    const int titleLeft = 8;
    const int titleRight = titleLeft + metrics.horizontalAdvance(group.title());
    EXPECT_EQ(image.pixel(2, line), dark);
    EXPECT_EQ(image.pixel(titleRight + 20, line), dark);
    // The gap in the line opens at least one pixel before the title's first column.
    EXPECT_EQ(image.pixel(titleLeft - 1, line), background);
    // Above the line there is no frame; the title's own pixels are there.
    EXPECT_EQ(image.pixel(titleRight + 20, line - 2), background);
    // One pixel that differs from the background is enough, and the search stops at the column
    // where it is found.
    bool titleDrawn = false;
    for (int x = titleLeft; x < titleRight && !titleDrawn; ++x)
        for (int y = 0; y < metrics.height(); ++y) titleDrawn = titleDrawn || image.pixel(x, y) != background;
    EXPECT_TRUE(titleDrawn);
}

TEST(QtMainWindow, UsesAnInstalledFontAtEightPoints) {
    QtHarness h;
    const QFont font = h.widget(h.form->Button1).font();
    // QFont returns the family that was asked for, while QFontInfo returns the one actually
    // matched. The name may therefore be a font the system lacks, as long as what replaces it is
    // installed and has both Cyrillic and Latin letters.
    EXPECT_EQ(font.family(), "MS Sans Serif");
    EXPECT_EQ(font.pointSize(), 8);
    const QFontInfo used(font);
    EXPECT_TRUE(QFontDatabase::families().contains(used.family())) << used.family().toStdString();
    EXPECT_TRUE(QFontMetrics(font).inFont(QChar(u'Д')));
    EXPECT_TRUE(QFontMetrics(font).inFont(QChar(u'W')));
}

TEST(QtMainWindow, FocusGoesToButton1AndFollowsTheTabOrder) {
    QtHarness h;
    // Activation arrives through the event loop, and until then the application has no focus
    // widget to compare.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&h.window()));
    TForm1& f = *h.form;
    EXPECT_EQ(QApplication::focusWidget(), &h.widget(f.Button1));

    // Hidden boxes (Edit1, ChSub) and the labels are passed over.
    const ui::Control* expected[] = {&f.ResList, &f.ChDisk, &f.ChPrinter, &f.ChFile, &f.Button2, &f.Button1};
    // Starts from Button1, so the first Tab wraps round to the list and the sixth comes back to
    // Button1. The key goes to whichever widget has the focus at that moment, so one wrong step
    // also upsets the later ones.
    for (const ui::Control* next : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), &h.widget(*next)) << next->name();
    }
}

TEST(QtMainWindow, MouseClicksOnCheckBoxesRunTheCriteriaRules) {
    QtHarness h;
    TForm1& f = *h.form;
    auto click = [&](const ui::Control& box) {
        QWidget& w = h.widget(box);
        // Pressed near the left edge, on the box itself: a check box reacts only within its click
        // area, which may end before the widget's centre.
        QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(6, w.height() / 2));
    };
    click(f.ChDisk);
    EXPECT_TRUE(f.ChDisk.checked());

    // Ticking files unticks disks, in the model and in the widget, and brings up the mask field
    // and the subfolder box.
    click(f.ChFile);
    EXPECT_TRUE(f.ChFile.checked());
    EXPECT_FALSE(f.ChDisk.checked());
    EXPECT_FALSE(h.widget<QCheckBox>(f.ChDisk).isChecked());
    EXPECT_TRUE(h.widget(f.Edit1).isVisible());
    EXPECT_TRUE(h.widget(f.ChSub).isVisible());

    QTest::keyClicks(&h.widget(f.Edit1), "*.txt");
    EXPECT_EQ(f.Edit1.text(), "*.txt");

    // Printers push files out in turn and hide its two extras, but the mask typed before is kept.
    click(f.ChPrinter);
    EXPECT_TRUE(f.ChPrinter.checked());
    EXPECT_FALSE(h.widget<QCheckBox>(f.ChFile).isChecked());
    EXPECT_FALSE(h.widget(f.Edit1).isVisible());
    EXPECT_FALSE(h.widget(f.ChSub).isVisible());
    EXPECT_EQ(f.Edit1.text(), "*.txt");
}

// A click on a box in a disabled group must change neither the model nor the widget.
TEST(QtMainWindow, ADisabledGroupTakesNoInput) {
    QtHarness h;
    TForm1& f = *h.form;
    f.GroupBox1.setEnabled(false);
    for (const ui::CheckBox* box : {&f.ChDisk, &f.ChPrinter, &f.ChFile}) {
        QWidget& w = h.widget(*box);
        QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(6, w.height() / 2));
        EXPECT_FALSE(box->checked()) << box->name();
        EXPECT_FALSE(static_cast<QCheckBox&>(w).isChecked()) << box->name();
    }
    // The same click works once the group is enabled again, which shows that it was the disabling
    // that stopped it and not a click that missed.
    f.GroupBox1.setEnabled(true);
    QWidget& disk = h.widget(f.ChDisk);
    QTest::mouseClick(&disk, Qt::LeftButton, {}, QPoint(6, disk.height() / 2));
    EXPECT_TRUE(f.ChDisk.checked());
}

TEST(QtMainWindow, ScanWithNothingTickedShowsText10) {
    QtHarness h;
    // In place before the click, because the box opens and has to be answered while the click is
    // still being handled.
    BoxAnswerer answerer(pressKey(Qt::Key_Return));
    QTest::mouseClick(&h.widget(h.form->Button1), Qt::LeftButton);
    // Fatal, since the first entry is read next and would not exist if no box had appeared.
    ASSERT_EQ(answerer.seen().size(), 1u);
    EXPECT_EQ(answerer.seen()[0].title, "Varnolet");
    EXPECT_EQ(answerer.seen()[0].text, "Tick disks, printers or files first.");
    EXPECT_FALSE(answerer.seen()[0].icon);
}

TEST(QtMainWindow, ExitAnsweredNoChangesNothing) {
    QtHarness h;
    // Only the refusal is tried: the question must appear once, and after No the window is still
    // there.
    BoxAnswerer answerer(clickButton(QDialogButtonBox::No));
    QTest::mouseClick(&h.widget(h.form->Button2), Qt::LeftButton);
    ASSERT_EQ(answerer.seen().size(), 1u);
    EXPECT_EQ(answerer.seen()[0].title, "Exit");
    EXPECT_EQ(answerer.seen()[0].text, "Exit Varnolet?");
    EXPECT_TRUE(h.window().isVisible());
}

} // namespace
