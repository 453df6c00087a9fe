#pragma once
// The desktop keyring's SMB passwords, the ones file managers keep per server (the Secret
// Service's network-password schema). Each is for its own server and goes to no other.
#include "platform/SmbLogin.h"

#include <memory>
#include <string_view>

namespace platform {

class Keyring {
public:
    Keyring() = default;
    Keyring(const Keyring&) = delete;
    Keyring& operator=(const Keyring&) = delete;
    virtual ~Keyring() = default;

    // The login kept for `host` (the name as the scan shows it), scoped to that host
    // alone; null when the keyring holds none or does not answer within its bound.
    virtual std::shared_ptr<const SmbLogin> find(std::string_view host) = 0;
    // Keeps `login` for `host`, replacing what was kept for that user there; false when
    // no keyring took it.
    virtual bool remember(std::string_view host, const SmbLogin& login) = 0;
};

} // namespace platform
