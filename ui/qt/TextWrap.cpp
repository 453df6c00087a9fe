/*
 * Splits the text into paragraphs at its line feeds, lets QTextLayout break each one at the pixel
 * width, and copies the resulting lines out as plain strings.
 */
#include "ui/qt/TextWrap.h"

#include <QTextLayout>
#include <QTextOption>

namespace ui {

QStringList wrapText(const QString& text, const QFont& font, int width) {
    QString normalised = text;
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));

    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QStringList lines;
    for (const QString& paragraph : normalised.split(QLatin1Char('\n'))) {
        // A blank line stays a line: "a\n\nb" gives "a", "" and "b", and an empty text gives one
        // empty string.
        if (paragraph.isEmpty()) {
            lines << QString();
            continue;
        }
        QTextLayout layout(paragraph, font);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            QString part = paragraph.mid(line.textStart(), line.textLength());
            while (!part.isEmpty() && part.back().isSpace()) part.chop(1);
            lines << part;
        }
        layout.endLayout();
    }
    return lines;
}

} // namespace ui
