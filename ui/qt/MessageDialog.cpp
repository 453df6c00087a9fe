#include "ui/qt/MessageDialog.h"

#include "ui/Application.h"
#include "ui/qt/TextWrap.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

namespace ui {

MessageDialog::MessageDialog(const QString& title, const QString& text, Buttons buttons, Icon icon)
    : layout_(this), kind_(buttons) {
    setWindowTitle(title);
    layout_.setSizeConstraint(QLayout::SetFixedSize);

    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon_.setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical, nullptr, this).pixmap(iconSize));
    icon_.setAlignment(Qt::AlignTop);
    icon_.setVisible(icon == Icon::Error);
    layout_.addWidget(&icon_, 0, 0);

    const QScreen* screen = QGuiApplication::primaryScreen();
    text_.setTextFormat(Qt::PlainText);
    text_.setText(wrapText(text, text_.font(), screen->availableGeometry().width() / 2).join(QLatin1Char('\n')));
    text_.setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout_.addWidget(&text_, 0, 1);

    if (buttons == Buttons::YesNo) {
        buttons_.setStandardButtons(QDialogButtonBox::Yes | QDialogButtonBox::No);
        buttons_.button(QDialogButtonBox::Yes)->setDefault(true);
    } else {
        buttons_.setStandardButtons(QDialogButtonBox::Ok);
        buttons_.button(QDialogButtonBox::Ok)->setDefault(true);
    }
    buttons_.setCenterButtons(true);
    layout_.addWidget(&buttons_, 1, 0, 1, 2);
    connect(&buttons_, &QDialogButtonBox::clicked, this, &MessageDialog::answer);

    adjustSize();
    move(screen->availableGeometry().center() - rect().center());
}

void MessageDialog::answer(QAbstractButton* button) {
    done(buttons_.standardButton(button) == QDialogButtonBox::Yes ? IDYES : kind_ == Buttons::YesNo ? IDNO : IDOK);
}

int MessageDialog::ask() {
    const int result = exec();
    // Esc and the close box reject the box.
    if (result == QDialog::Rejected) return kind_ == Buttons::YesNo ? IDNO : IDOK;
    return result;
}

} // namespace ui
