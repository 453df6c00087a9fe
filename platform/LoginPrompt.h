#pragma once
// How the window asks its user for a login to a host that refuses guests and anonymous
// users when nothing the user gave beforehand covers that host. The adapter that meets
// the refusal asks, on the scan's one thread, in a modal dialog; the command line has
// no prompt and asks nobody.
#include "platform/SmbLogin.h"

#include <string>

namespace platform {

struct LoginQuestion {
    // The host's name as the scan shows it (its address when it has none), and its
    // dotted address.
    std::string host;
    std::string address;
    // The login typed for this host just before was refused.
    bool refused = false;
    // The user name and domain typed then, to begin with.
    std::string user;
    std::string domain;
};

struct LoginAnswer {
    enum class Choice {
        LogIn,   // try `login` (on Windows: the system's prompt has connected)
        Skip,    // this host goes without
        SkipAll, // no more asking in this scan
    };
    Choice choice = Choice::Skip;
    // LogIn: what the user typed, a Password login (empty on Windows).
    SmbLogin login;
    // Keep the login in the desktop keyring for this host once the host takes it.
    bool remember = false;
    // Try the login on every other host of this scan that refuses guests, before asking.
    bool everyHost = false;
};

class LoginPrompt {
public:
    LoginPrompt() = default;
    LoginPrompt(const LoginPrompt&) = delete;
    LoginPrompt& operator=(const LoginPrompt&) = delete;
    virtual ~LoginPrompt() = default;

    // Shows the question until the user answers. The password of the answer is the
    // caller's to wipe (SmbLogin does so when it goes).
    virtual LoginAnswer ask(const LoginQuestion& question) = 0;
};

} // namespace platform
