#include "ui/qt/MessageDialog.h"

#include "ui/Application.h"
#include "ui/qt/TextWrap.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>

namespace ui {

MessageDialog::MessageDialog(const QString& title, const QString& text, Buttons buttons, Icon icon)
    : layout_(this), kind_(buttons) {
    setWindowTitle(title);
    layout_.setSizeConstraint(QLayout::SetFixedSize);
    layout_.addLayout(&message_);

    // Only a box with an icon has the icon's column: without one the text starts at
    // the margin.
    if (icon == Icon::Error) {
        const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
        icon_.setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical, nullptr, this).pixmap(iconSize));
        icon_.setAlignment(Qt::AlignTop);
        message_.addWidget(&icon_, 0, Qt::AlignTop);
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    text_.setTextFormat(Qt::PlainText);
    text_.setText(wrapText(text, text_.font(), screen->availableGeometry().width() / 2).join(QLatin1Char('\n')));
    text_.setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Beside the icon, a text of a line or two stands level with its middle.
    text_.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    message_.addWidget(&text_, 1);

    buttons_.setStandardButtons(buttons == Buttons::YesNo ? QDialogButtonBox::Yes | QDialogButtonBox::No
                                                          : QDialogButtonBox::Ok);
    buttons_.button(buttons == Buttons::YesNo ? QDialogButtonBox::Yes : QDialogButtonBox::Ok)->setDefault(true);
    // Plain push buttons, as a message box has them, whatever the style would add.
    for (QAbstractButton* button : buttons_.buttons()) button->setIcon(QIcon());
    buttons_.setCenterButtons(true);
    layout_.addWidget(&buttons_);
    connect(&buttons_, &QDialogButtonBox::clicked, this, &MessageDialog::answer);

    // The box is as wide as its contents: the button row is made wide enough for the
    // title.
    const QMargins margins = layout_.contentsMargins();
    buttons_.setMinimumWidth(widthForTitle() - margins.left() - margins.right());
    adjustSize();
    move(screen->availableGeometry().center() - rect().center());
}

int MessageDialog::widthForTitle() const {
    // The window manager draws the title, often in a bold font, beside the box's icon
    // and its close button: room for three buttons of the title bar's height.
    QFont titleFont = font();
    titleFont.setBold(true);
    const int bar = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    return QFontMetrics(titleFont).horizontalAdvance(windowTitle()) + 3 * bar;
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
