#pragma once
// What the network enumeration and the folder listings share: libsmbclient's two
// contexts, made on first use and freed with the session, the host names resolved so
// far and the hosts known to answer on the SMB ports.
#include "platform/HostLookup.h"
#include "platform/posix/lookup/HostAddresses.h"
#include "platform/posix/smb/HostReachability.h"
#include "platform/posix/smb/SmbContext.h"

#include <memory>
#include <optional>
#include <string>

namespace platform {

class SmbSession {
public:
    explicit SmbSession(std::unique_ptr<HostLookup> hosts);

    // Null when libsmbclient cannot set up the context; asked again next time.
    SmbContext* browsing();
    SmbContext* files();

    // The dotted address at which `host` (a name or an address) accepts SMB
    // connections; nothing when the name does not resolve or nothing answers on
    // port 445 or 139 within about a second.
    std::optional<std::string> smbAddress(const std::string& host);

private:
    HostAddresses addresses_;
    HostReachability reachability_;
    std::unique_ptr<SmbContext> browsing_;
    std::unique_ptr<SmbContext> files_;
};

} // namespace platform
