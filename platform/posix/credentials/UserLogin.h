#pragma once
// The login for one host, looked up again for every host the scan visits (a ticket got
// while the window is open counts from the next host on). A password goes only to the
// hosts it was given for: the credentials file's where its hosts line names the host
// (the user's explicit word for that host comes before the session's ticket), else the
// Kerberos ticket, whose service tickets are per host anyway, else anonymous (which a
// server may take as its guest).
#include "platform/SmbLogin.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// `principal`: the user's ticket, if any; `fromFile`: the credentials file's login, if
// any; `host`: the host's name as the scan shows it.
std::shared_ptr<const SmbLogin> chooseLogin(const std::optional<std::string>& principal,
                                            const std::shared_ptr<const SmbLogin>& fromFile, std::string_view host);

// The credentials file named on the command line, else by VARNOLET_AUTH_FILE; null when
// neither names one. Throws SetupRefused when the file cannot be used.
std::shared_ptr<const SmbLogin> credentialsFileLogin(const std::optional<std::string>& named);

} // namespace platform
