#pragma once
// The program's modal boxes: a title, a text wrapped to at most half the screen's
// width, an optional error icon and OK or Yes/No buttons, centred on the screen.
// Texts are shown as they are, never read as markup: they may hold names that came
// from the network.
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QString>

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
    bool hasIcon() const { return !icon_.isHidden(); }
    QPushButton* button(QDialogButtonBox::StandardButton which) const { return buttons_.button(which); }

private:
    void answer(QAbstractButton* button);

    QGridLayout layout_;
    QLabel icon_;
    QLabel text_;
    QDialogButtonBox buttons_;
    Buttons kind_;
};

} // namespace ui
