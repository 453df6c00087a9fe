#pragma once
// How the SMB adapter logs in to a server: with the user's Kerberos ticket, with a user
// name and password, or anonymously (the server may map that to its guest account).
// A login wipes its copy of the password from memory when it goes; no message or
// output of the program holds a password.
#include <string>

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
};

// Overwrites the whole of `secret`'s buffer, in a way the compiler keeps.
void wipeSecret(std::string& secret);

} // namespace platform
