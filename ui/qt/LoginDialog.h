#pragma once
// The dialog that asks for a login to a host that refuses guests: the host's name and
// address, the user name, domain and password (masked), whether to remember the login
// in the keyring and whether to try it on every host of this scan; Log in, Skip, Skip
// all. Texts from the network are shown as they are, never read as markup. The password
// field is emptied as soon as the answer has taken its text.
#include "platform/LoginPrompt.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {

class LoginDialog : public QDialog {
    Q_OBJECT
public:
    explicit LoginDialog(const platform::LoginQuestion& question);

    // Shows the dialog until it is answered. Enter logs in; Esc and the close box skip.
    platform::LoginAnswer ask();

    // Its parts, for tests that answer it.
    QLabel& message() { return message_; }
    QLineEdit& user() { return user_; }
    QLineEdit& domain() { return domain_; }
    QLineEdit& password() { return password_; }
    QCheckBox& remember() { return remember_; }
    QCheckBox& everyHost() { return everyHost_; }
    QPushButton& logIn() { return *logIn_; }
    QPushButton& skip() { return *skip_; }
    QPushButton& skipAll() { return *skipAll_; }

private:
    // Layouts before the widgets they hold: the widgets go first.
    QVBoxLayout layout_;
    QFormLayout fields_;
    QLabel message_;
    QLineEdit user_;
    QLineEdit domain_;
    QLineEdit password_;
    QCheckBox remember_;
    QCheckBox everyHost_;
    QDialogButtonBox buttons_;
    QPushButton* logIn_;
    QPushButton* skip_;
    QPushButton* skipAll_;
    platform::LoginAnswer::Choice choice_ = platform::LoginAnswer::Choice::Skip;
};

} // namespace ui
