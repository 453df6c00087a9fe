/*
 * Builds a new LoginDialog for each question, so its fields start from that question alone.
 */
#include "ui/qt/QtLoginPrompt.h"

#include "ui/LoginPromptFactory.h"
#include "ui/qt/LoginDialog.h"

namespace ui {

platform::LoginAnswer QtLoginPrompt::ask(const platform::LoginQuestion& question) {
    LoginDialog dialog(question);
    return dialog.ask();
}

std::shared_ptr<platform::LoginPrompt> makeLoginPrompt() { return std::make_shared<QtLoginPrompt>(); }

} // namespace ui
