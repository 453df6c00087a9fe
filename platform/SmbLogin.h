#pragma once
// How the SMB adapter logs in to a server: with the user's Kerberos ticket, with a user
// name and password, or anonymously (the server may map that to its guest account).
// A password belongs to the hosts it was given for (CredentialScope) and goes to no
// other. A login wipes its copy of the password from memory when it goes; no message or
// output of the program holds a password.
#include "platform/SecureZero.h"

#include <string>
#include <vector>

namespace platform {

struct SmbLogin {
    enum class Kind { Anonymous, Password, Kerberos };

    SmbLogin() = default;
    SmbLogin(Kind kind, std::string user, std::string password, std::string domain);
    SmbLogin(const SmbLogin& other) = default;
    SmbLogin& operator=(const SmbLogin& other) = default;
    ~SmbLogin();

    Kind kind = Kind::Anonymous;
    std::string user;     // for Kerberos, the ticket's principal
    std::string password; // Password only
    std::string domain;
    // Password only: the host names it may go to, wildcards allowed.
    std::vector<std::string> hosts;
};

} // namespace platform
