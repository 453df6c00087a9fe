#pragma once
// The user's credentials file, in the format of smbclient's authentication file:
//   username = alice
//   password = secret
//   domain   = OFFICE
// One setting a line, spaces around names and values ignored, blank lines and lines
// starting with # skipped; username is required, password and domain may be left out.
// A file that its group or others may read is refused: the password would not be the
// user's alone. No message ever holds a value from the file.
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
