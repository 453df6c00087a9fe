// The login dialog on Qt: what it shows, what each way of answering it gives, and the
// password gone from its field once answered.
#include "tests/unit/qt/QtHarness.h"
#include "ui/qt/LoginDialog.h"
#include "ui/qt/QtLoginPrompt.h"

#include <QApplication>
#include <QTest>

#include <functional>
#include <utility>

#include <gtest/gtest.h>

namespace {

using platform::LoginAnswer;
using Choice = LoginAnswer::Choice;

// Answers the login dialog that opens while it lives, from a timer (the dialog runs its
// own event loop), with `answer`.
class DialogAnswerer {
public:
    // The timer keeps firing every 10 ms, so a dialog that opens later is met at a later tick. The
    // callback holds `this`, but the timer is a member, so the connection ends with the object.
    explicit DialogAnswerer(std::function<void(ui::LoginDialog&)> answer) : answer_(std::move(answer)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            // No modal widget, or one of another kind, gives null here and is left for the next
            // tick.
            auto* dialog = qobject_cast<ui::LoginDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            // Counted at each answer, so a dialog that an answer fails to close would raise this
            // above 1.
            ++shown;
            answer_(*dialog);
        });
        timer_.start(10);
    }
    int shown = 0;

private:
    std::function<void(ui::LoginDialog&)> answer_;
    // Declared after answer_, so it is destroyed first and cannot fire into a function that is
    // already gone.
    QTimer timer_;
};

TEST(QtLoginDialog, ShowsTheHostAsPlainTextMasksThePasswordAndBeginsWithWhatWasTypedBefore) {
    QtHarness h(false);
    // The second host name holds markup, which has to show up in the message as typed; that case
    // also carries a refusal and a user from before.
    const platform::LoginQuestion cases[] = {{"VAULT", "198.18.0.14", false, "", ""},
                                             {"<b>V</b>", "198.18.0.14", true, "alice", "OFFICE"}};
    for (const platform::LoginQuestion& question : cases) {
        ui::LoginDialog dialog(question);
        EXPECT_EQ(dialog.user().text().toStdString(), question.user);
        EXPECT_EQ(dialog.domain().text().toStdString(), question.domain);
        EXPECT_TRUE(dialog.password().text().isEmpty());
        // The cursor starts where typing is still needed: in the user field when no name is known,
        // otherwise in the password field, as for "alice".
        EXPECT_EQ(dialog.focusWidget(), question.user.empty() ? &dialog.user() : &dialog.password());
        EXPECT_EQ(dialog.message().textFormat(), Qt::PlainText);
        const QString text = dialog.message().text();
        EXPECT_TRUE(text.contains(QString::fromStdString(question.host) + " (198.18.0.14)")) << text.toStdString();
        EXPECT_EQ(text.contains("did not accept"), question.refused) << text.toStdString();
        EXPECT_EQ(dialog.password().echoMode(), QLineEdit::Password);
        EXPECT_TRUE(dialog.logIn().isDefault());
    }
}

TEST(QtLoginDialog, EachWayOfAnsweringGivesItsChoiceAndTheFieldsOnlyToLogIn) {
    QtHarness h(false);
    struct Case {
        const char* name;
        std::function<void(ui::LoginDialog&)> finish;
        Choice choice;
    };
    // Return in a field works through the default button, which is Log in. Esc and the close box
    // have no choice of their own and count as Skip, never as Skip all.
    const Case cases[] = {
        {"Log in", [](ui::LoginDialog& d) { d.logIn().click(); }, Choice::LogIn},
        {"Enter in the password field", [](ui::LoginDialog& d) { QTest::keyClick(&d.password(), Qt::Key_Return); },
         Choice::LogIn},
        {"Skip", [](ui::LoginDialog& d) { d.skip().click(); }, Choice::Skip},
        {"Esc", [](ui::LoginDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }, Choice::Skip},
        {"the close box", [](ui::LoginDialog& d) { d.close(); }, Choice::Skip},
        {"Skip all", [](ui::LoginDialog& d) { d.skipAll().click(); }, Choice::SkipAll},
    };
    for (const Case& c : cases) {
        ui::LoginDialog dialog({"VAULT", "198.18.0.14", false, "", ""});
        // Has to exist before ask(), which blocks in the dialog's own event loop until this
        // answers it. The fields are filled and both boxes ticked in each case, so anything a skip
        // let through would show in the answer.
        DialogAnswerer answerer([&](ui::LoginDialog& d) {
            QTest::keyClicks(&d.user(), "alice");
            QTest::keyClicks(&d.domain(), "OFFICE");
            QTest::keyClicks(&d.password(), "S3cret");
            // Put in directly rather than by key events, so the password also holds a space and a
            // non-ASCII letter and must come back as the UTF-8 text "S3cret é".
            d.password().insert(QStringLiteral(" é"));
            d.remember().setChecked(true);
            d.everyHost().setChecked(true);
            c.finish(d);
        });
        const LoginAnswer answer = dialog.ask();
        EXPECT_EQ(answerer.shown, 1) << c.name;
        EXPECT_EQ(answer.choice, c.choice) << c.name;
        const bool logIn = c.choice == Choice::LogIn;
        EXPECT_EQ(answer.login.kind,
                  logIn ? platform::SmbLogin::Kind::Password : platform::SmbLogin::Kind::Anonymous)
            << c.name;
        EXPECT_EQ(answer.login.user, logIn ? "alice" : "") << c.name;
        EXPECT_EQ(answer.login.domain, logIn ? "OFFICE" : "") << c.name;
        EXPECT_EQ(answer.login.password, logIn ? "S3cret é" : "") << c.name;
        EXPECT_EQ(answer.remember, logIn) << c.name;
        EXPECT_EQ(answer.everyHost, logIn) << c.name;
        // The dialog object outlives its answer, so the password must be cleared however it was
        // answered; the user name stays.
        EXPECT_TRUE(dialog.password().text().isEmpty()) << c.name << ": the password stays in its field";
        EXPECT_EQ(dialog.user().text(), "alice") << c.name;
    }
}

TEST(QtLoginDialog, ThePromptAsksModallyAndLeavesNoDialogBehind) {
    QtHarness h;
    ui::QtLoginPrompt prompt;
    DialogAnswerer answerer([&](ui::LoginDialog& d) {
        EXPECT_TRUE(d.isModal());
        EXPECT_EQ(d.windowModality(), Qt::ApplicationModal);
        d.skipAll().click();
    });
    EXPECT_EQ(prompt.ask({"VAULT", "198.18.0.14", false, "", ""}).choice, Choice::SkipAll);
    EXPECT_EQ(answerer.shown, 1);
    // topLevelWidgets lists hidden windows too, so a dialog that was merely hidden after its
    // answer would be found here.
    for (QWidget* window : QApplication::topLevelWidgets()) EXPECT_EQ(qobject_cast<ui::LoginDialog*>(window), nullptr);
}

} // namespace
