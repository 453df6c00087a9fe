#pragma once
// The login for one host, looked up again for every host the scan visits (a ticket got
// while the window is open, a password kept meanwhile count from the next host on). A
// password goes only to the hosts it was given for: the credentials file's where its
// hosts line names the host, else the keyring's entry for that very host, else the
// Kerberos ticket, whose service tickets are per host anyway, else anonymous (which a
// server may take as its guest).
//
// The file comes first: the user named it for this run. The keyring's entry comes before
// the ticket because it is the user's word for that one host (often a local account of a
// workgroup PC, which the ticket's realm knows nothing of), where the ticket is the
// session's default; and a session once refused is never tried again in another form,
// so the entry would be lost behind a ticket the host cannot take.
#include "platform/SmbLogin.h"
#include "platform/posix/credentials/Keyring.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// `principal`: the user's ticket, if any; `fromFile`: the credentials file's login, if
// any; `keyring`: the desktop keyring, if any (asked only when the file does not cover
// the host); `host`: the host's name as the scan shows it.
std::shared_ptr<const SmbLogin> chooseLogin(const std::optional<std::string>& principal,
                                            const std::shared_ptr<const SmbLogin>& fromFile, Keyring* keyring,
                                            std::string_view host);

// The credentials file named on the command line, else by VARNOLET_AUTH_FILE; null when
// neither names one. Throws SetupRefused when the file cannot be used.
std::shared_ptr<const SmbLogin> credentialsFileLogin(const std::optional<std::string>& named);

} // namespace platform
