#pragma once
// The login the user's session gives, looked up again for every host the scan visits
// (a ticket got while the window is open counts from the next host on): the Kerberos
// ticket when the user has one, else the credentials file, else anonymous (which a
// server may take as its guest).
#include "platform/SmbLogin.h"

#include <memory>
#include <optional>
#include <string>

namespace platform {

// `principal`: the user's ticket, if any; `fromFile`: the credentials file's login, if any.
std::shared_ptr<const SmbLogin> chooseLogin(const std::optional<std::string>& principal,
                                            const std::shared_ptr<const SmbLogin>& fromFile);

// The credentials file named on the command line, else by VARNOLET_AUTH_FILE; null when
// neither names one. Throws SetupRefused when the file cannot be used.
std::shared_ptr<const SmbLogin> credentialsFileLogin(const std::optional<std::string>& named);

} // namespace platform
