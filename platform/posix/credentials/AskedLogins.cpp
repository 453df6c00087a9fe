/*
 * Decides which login a refusing host gets next. logIn first tries the login meant for every host,
 * then lets ask show the prompt; the caller's attempt reports how the host took each one. A login
 * that was taken is kept by address for takenBy, and a host left without one is not asked about
 * again until newScan.
 */
#include "platform/posix/credentials/AskedLogins.h"

#include <utility>

namespace platform {
namespace {

// A user who has typed a wrong password three times is better asked nothing more;
// each refused logon also counts towards the account's lockout on the server.
constexpr int kAsks = 3;

} // namespace

AskedLogins::AskedLogins(std::shared_ptr<LoginPrompt> prompt, std::shared_ptr<Keyring> keyring)
    : prompt_(std::move(prompt)), keyring_(std::move(keyring)) {}

// taken_ stays: logins that hosts accepted outlive the scan.
void AskedLogins::newScan() {
    skipAll_ = false;
    skipped_.clear();
    everyHost_.reset();
}

std::shared_ptr<const SmbLogin> AskedLogins::takenBy(const std::string& address) const {
    const auto found = taken_.find(address);
    return found == taken_.end() ? nullptr : found->second;
}

bool AskedLogins::logIn(LoginQuestion question, const Try& attempt) {
    // Whatever the host had from us before, it has just refused.
    taken_.erase(question.address);
    if (!prompt_ || skipAll_ || skipped_.contains(question.address)) return false;
    question.refused = false;
    if (everyHost_) {
        const Attempt tried = attempt(everyHost_);
        if (tried == Attempt::Taken) {
            taken_[question.address] = everyHost_;
            return true;
        }
        // Only a refusal goes on to the prompt; after any other failure a typed login would not
        // help.
        if (tried == Attempt::Failed) return false;
    }
    if (ask(question, attempt)) return true;
    // Reached after a skip, a failure or three refusals alike.
    skipped_.insert(question.address);
    return false;
}

bool AskedLogins::ask(LoginQuestion& question, const Try& attempt) {
    for (int asked = 0; asked < kAsks; ++asked) {
        const LoginAnswer answer = prompt_->ask(question);
        // Skip all also ends this host's questions, through the next line.
        if (answer.choice == LoginAnswer::Choice::SkipAll) skipAll_ = true;
        if (answer.choice != LoginAnswer::Choice::LogIn) return false;
        auto login = std::make_shared<SmbLogin>(answer.login);
        login->kind = SmbLogin::Kind::Password;
        login->hosts = {question.host};
        const Attempt tried = attempt(login);
        if (tried == Attempt::Failed) return false;
        if (tried == Attempt::Taken) {
            taken_[question.address] = login;
            if (answer.everyHost) everyHost_ = login;
            // Reached only after the host took the login, so a mistyped password is never stored.
            if (answer.remember && keyring_) keyring_->remember(question.host, *login);
            return true;
        }
        // The next question tells the user of the refusal and carries the user and domain just
        // typed.
        question.refused = true;
        question.user = login->user;
        question.domain = login->domain;
    }
    return false;
}

} // namespace platform
