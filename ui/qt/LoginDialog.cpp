/*
 * Builds the login form from a question, runs it modally and turns what was entered into an
 * answer. Each button records its choice in choice_ before it closes the dialog, and ask() reads
 * that member rather than the result of exec(), because Skip and Skip all both reject. The login
 * and the two check boxes are read only when the choice is to log in.
 */
#include "ui/qt/LoginDialog.h"

#include "platform/SecureZero.h"

#include <QGuiApplication>
#include <QScreen>

namespace ui {
namespace {

// A host whose name equals its address is shown once, otherwise as name (address). The
// two-argument arg() fills both places in one pass, so a "%2" inside a host name is not replaced.
QString hostLine(const platform::LoginQuestion& question) {
    const QString host = QString::fromStdString(question.host);
    const QString address = QString::fromStdString(question.address);
    return host == address ? host : QStringLiteral("%1 (%2)").arg(host, address);
}

} // namespace

// The three button pointers come from buttons_.addButton(), so buttons_ must stay declared before
// them in the class.
LoginDialog::LoginDialog(const platform::LoginQuestion& question)
    : layout_(this), remember_(QStringLiteral("Remember in the keyring")),
      everyHost_(QStringLiteral("For every host of this scan")),
      logIn_(buttons_.addButton(QStringLiteral("Log in"), QDialogButtonBox::AcceptRole)),
      skip_(buttons_.addButton(QStringLiteral("Skip"), QDialogButtonBox::RejectRole)),
      skipAll_(buttons_.addButton(QStringLiteral("Skip all"), QDialogButtonBox::RejectRole)) {
    const QString host = hostLine(question);
    setWindowTitle(QStringLiteral("Log in to %1").arg(host));
    // Keeps the dialog at the size its contents ask for; the user cannot resize it.
    layout_.setSizeConstraint(QLayout::SetFixedSize);

    message_.setTextFormat(Qt::PlainText);
    message_.setText(question.refused
                         ? QStringLiteral("%1 did not accept that user name and password.\nTry again, or skip it.")
                               .arg(host)
                         : QStringLiteral("%1 lets no guests in.\nLog in to see its shares.").arg(host));
    layout_.addWidget(&message_);

    user_.setText(QString::fromStdString(question.user));
    domain_.setText(QString::fromStdString(question.domain));
    password_.setEchoMode(QLineEdit::Password);
    // Room for a long password or domain name without scrolling.
    user_.setMinimumWidth(user_.fontMetrics().averageCharWidth() * 32);
    fields_.addRow(QStringLiteral("&User name:"), &user_);
    fields_.addRow(QStringLiteral("&Domain:"), &domain_);
    fields_.addRow(QStringLiteral("&Password:"), &password_);
    layout_.addLayout(&fields_);
    layout_.addWidget(&remember_);
    layout_.addWidget(&everyHost_);

    logIn_->setDefault(true);
    for (QAbstractButton* button : buttons_.buttons()) button->setIcon(QIcon());
    layout_.addWidget(&buttons_);
    using Choice = platform::LoginAnswer::Choice;
    // The choice is set first, since accept() and reject() end the exec() that ask() waits in.
    connect(logIn_, &QPushButton::clicked, this, [this] {
        choice_ = Choice::LogIn;
        accept();
    });
    connect(skip_, &QPushButton::clicked, this, [this] {
        choice_ = Choice::Skip;
        reject();
    });
    connect(skipAll_, &QPushButton::clicked, this, [this] {
        choice_ = Choice::SkipAll;
        reject();
    });
    (question.user.empty() ? user_ : password_).setFocus();

    adjustSize();
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Needs the final size from adjustSize(): half of it is taken off the screen's centre to get
    // the top left corner.
    move(screen->availableGeometry().center() - rect().center());
}

platform::LoginAnswer LoginDialog::ask() {
    // Esc and the close box run none of the button handlers, so the choice they leave is this one,
    // even if the dialog was answered differently before.
    choice_ = platform::LoginAnswer::Choice::Skip;
    exec();
    platform::LoginAnswer answer;
    answer.choice = choice_;
    QString typed = password_.text();
    // The field lets go of its text: `typed` then holds the only copy, wiped in place.
    password_.clear();
    if (choice_ == platform::LoginAnswer::Choice::LogIn) {
        QByteArray password = typed.toUtf8();
        answer.login = platform::SmbLogin(platform::SmbLogin::Kind::Password, user_.text().toStdString(),
                                          password.toStdString(), domain_.text().toStdString());
        platform::secureZero(password.data(), static_cast<std::size_t>(password.size()));
        answer.remember = remember_.isChecked();
        answer.everyHost = everyHost_.isChecked();
    }
    // Outside the branch, so text typed before a skip is overwritten too. size() counts two-byte
    // QChars: 8 of them make 16 bytes.
    platform::secureZero(typed.data(), static_cast<std::size_t>(typed.size()) * sizeof(QChar));
    return answer;
}

} // namespace ui
