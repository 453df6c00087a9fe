#pragma once
// The logins the user typed when a host refused guests and anonymous users: the dialog's
// rules over a scan. A login typed for a host goes to that host alone (by the address
// the dialog showed) and stays with it while the program runs, as a logon session keeps
// its connections; one typed "for every host of this scan" is tried, in that scan only,
// on each host that refuses guests before the user is asked again. A refused password
// asks again, three asks at most per host. Skip leaves the host out of this scan, Skip
// all every host. What the user asks to remember goes to the keyring for that host
// alone, once the host has taken it.
#include "platform/LoginPrompt.h"
#include "platform/SmbLogin.h"
#include "platform/posix/credentials/Keyring.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace platform {

class AskedLogins {
public:
    // What a host made of a login.
    enum class Attempt {
        Taken,   // it let the login in
        Refused, // a logon failure or access denied: a wrong password, or no right
        Failed,  // anything else: no more asking for this host
    };
    using Try = std::function<Attempt(const std::shared_ptr<const SmbLogin>& login)>;

    // `prompt` null: nobody is asked. `keyring` null: nothing is remembered.
    AskedLogins(std::shared_ptr<LoginPrompt> prompt, std::shared_ptr<Keyring> keyring);

    // A scan begins: Skip all, skipped hosts and the login for every host go.
    void newScan();
    // The login that the host at `address` (dotted) took, if any.
    std::shared_ptr<const SmbLogin> takenBy(const std::string& address) const;
    // The host of `question` refused the logon it was given: tries the login for every
    // host, else asks, `attempt`ing each login typed. Whether the host took one.
    bool logIn(LoginQuestion question, const Try& attempt);

private:
    // The dialog for one host.
    bool ask(LoginQuestion& question, const Try& attempt);

    std::shared_ptr<LoginPrompt> prompt_;
    std::shared_ptr<Keyring> keyring_;
    std::map<std::string, std::shared_ptr<const SmbLogin>> taken_;
    std::shared_ptr<const SmbLogin> everyHost_;
    std::set<std::string> skipped_;
    bool skipAll_ = false;
};

} // namespace platform
