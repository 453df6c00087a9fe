#pragma once
// The user's credentials file, in the format of smbclient's authentication file with
// one line more, the hosts the credentials are for:
//   username = alice
//   password = secret
//   domain   = OFFICE
//   hosts    = VAULT, PC?
// One setting a line, spaces around names and values ignored, blank lines and lines
// starting with # skipped; username and hosts are required, password and domain may be
// left out. `hosts` lists names as the scan shows the hosts, separated by commas, `*`
// and `?` allowed; `hosts = *` sends the credentials to every host, which the user must
// say in so many words. The file is refused unless it is a plain file of the user's own
// that neither group nor others may read (as ssh treats a private key): the password
// would not be the user's alone. Opening it never waits (a FIFO is refused at once). No
// message ever holds a value from the file other than a host name.
#include "platform/SetupRefused.h"
#include "platform/SmbLogin.h"

#include <string>
#include <string_view>

namespace platform {

// The login that `text` gives; throws SetupRefused.
SmbLogin parseCredentials(std::string_view text);
// Reads and parses the file at `path`; throws SetupRefused.
SmbLogin readCredentialsFile(const std::string& path);

} // namespace platform
