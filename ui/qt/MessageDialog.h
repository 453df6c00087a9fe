#pragma once
// The program's modal boxes, laid out as the desktop's own: an optional error icon
// with the text beside it, the text wrapped to at most half the screen's width, the
// buttons centred below without icons, the box wide enough for its title, centred on
// the screen. Texts are shown as they are, never read as markup: they may hold names
// that came from the network.
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QVBoxLayout>

namespace ui {

class MessageDialog : public QDialog {
    Q_OBJECT
public:
    enum class Buttons { Ok, YesNo };
    enum class Icon { None, Error };

    MessageDialog(const QString& title, const QString& text, Buttons buttons, Icon icon);

    // Shows the box until it is answered: ui::IDOK, ui::IDYES or ui::IDNO. Enter picks
    // the default button (OK, or Yes); Esc closes an OK box and answers No to Yes/No.
    int ask();

    // What the box shows, for tests that answer it.
    QString text() const { return text_.text(); }
    bool hasIcon() const { return icon_.parentWidget() != nullptr; }
    const QLabel& textLabel() const { return text_; }
    const QLabel& iconLabel() const { return icon_; }
    QPushButton* button(QDialogButtonBox::StandardButton which) const { return buttons_.button(which); }
    // The least width at which the title bar still shows the whole title.
    int widthForTitle() const;

private:
    void answer(QAbstractButton* button);

    // Layouts before the widgets they hold: the widgets go first.
    QVBoxLayout layout_;
    QHBoxLayout message_;
    QLabel icon_;
    QLabel text_;
    QDialogButtonBox buttons_;
    Buttons kind_;
};

} // namespace ui
