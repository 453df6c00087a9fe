/*
 * Checks the wrapping of text to a pixel width, first on short texts with known lines, then on one
 * long word by its properties alone.
 */
#include "tests/unit/qt/QtHarness.h"
#include "ui/qt/TextWrap.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

namespace {

TEST(WrapText, BreaksAtBlanksThenInsideLongWords) {
    // Font metrics need a running Qt application, which the harness supplies; its window stays
    // hidden.
    QtHarness h(false);
    const QFont font("DejaVu Sans", 8);
    const QFontMetrics metrics(font);
    // Room for one line of "open the share now" (with a pixel to spare for rounding), not
    // for a word more.
    const int width = metrics.horizontalAdvance("open the share now") + 1;
    struct Case {
        const char* name;
        QString text;
        QStringList expected;
    };
    // Both "\r\n" and "\n" end a line, an empty line survives, and empty text gives one empty line
    // rather than none.
    const Case cases[] = {
        {"fits", "short text", {"short text"}},
        {"empty", "", {""}},
        {"at blanks", "open the share now open the share now", {"open the share now", "open the share now"}},
        {"line breaks kept", "first\r\nsecond\n\nfourth", {"first", "second", "", "fourth"}},
    };
    for (const Case& c : cases) EXPECT_EQ(ui::wrapText(c.text, font, width), c.expected) << c.name;

    const QString path = "\\\\SERVER\\" + QString(200, 'x');
    const QStringList lines = ui::wrapText(path, font, width);
    EXPECT_GT(lines.size(), 3);
    // Joined with nothing between them, the pieces must give back the path exactly: a break inside
    // a word drops and adds no character.
    EXPECT_EQ(lines.join(QString()), path);
    for (const QString& line : lines) EXPECT_LE(metrics.horizontalAdvance(line), width) << line.toStdString();
}

} // namespace
