#pragma once
// libsmbclient's settings are ours, not the system's: whatever /etc/samba/smb.conf or
// ~/.smb/smb.conf say (NTLMv1, LANMAN, signing off, a talkative log), every connection
// is made with the settings below, loaded again before each one because libsmbclient
// keeps them for the whole process.
//   with credentials:    SMB2 and later, NTLMv2 only, signing required (IPC too)
//   without credentials: SMB1 allowed (browse lists exist only there), NTLMv2 only,
//                        signing when the server requires it
// A logon that carries a secret is never made in a weaker form.
#include <string>

namespace platform {

enum class SmbCredentials { None, Given };

// The smb.conf text for `credentials`.
std::string smbClientSettings(SmbCredentials credentials);

// The oldest dialect a connection may use, as libsmbclient names it.
const char* smbLowestProtocol(SmbCredentials credentials);

// A path libsmbclient can load the settings from: a file of this process alone, made
// on first use (a memfd: nothing on disk, nothing another user can change). Empty when
// it cannot be made.
const std::string& smbClientSettingsPath(SmbCredentials credentials);

} // namespace platform
