#pragma once
// The desktop keyring through the Secret Service API (libsecret) on the user's D-Bus
// session bus: the SMB passwords that GNOME Files keeps per server, found and kept the
// way it keeps them (NetworkPassword), so that the file manager and this program share
// them.
//
// Every call is bounded: a keyring that does not answer within the bound gives no login
// (and is left alone for a while), as do no session bus, no Secret Service on it and a
// locked keyring; nothing is said. The keyring is never asked to unlock itself (that
// would be a prompt in the middle of a scan). No password goes to a log or a message;
// the copies made here are wiped.
#include "platform/posix/credentials/Keyring.h"

#include <chrono>
#include <memory>

namespace platform {

class SecretServiceKeyring final : public Keyring {
public:
    explicit SecretServiceKeyring(std::chrono::milliseconds bound = std::chrono::seconds(2));
    ~SecretServiceKeyring() override;

    std::shared_ptr<const SmbLogin> find(std::string_view host) override;
    bool remember(std::string_view host, const SmbLogin& login) override;

private:
    struct Connection;
    std::unique_ptr<Connection> connection_;
};

} // namespace platform
