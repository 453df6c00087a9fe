#pragma once
// Breaks a message into lines no wider than a limit, the way a message box lays out
// its text: at word boundaries where it can, inside a word that is longer than a line.
#include <QFont>
#include <QString>
#include <QStringList>

namespace ui {

// The lines of `text` in `font`, each at most `width` pixels wide. Line breaks of the
// text ("\n" or "\r\n") are kept; the blanks at which a line was broken are dropped.
QStringList wrapText(const QString& text, const QFont& font, int width);

} // namespace ui
