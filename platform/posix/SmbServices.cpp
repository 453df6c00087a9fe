/*
 * Connects the SMB services: the network enumeration and the file listing share one session, and
 * with it its contexts. The session owns its host lookup, so the hosts service gets a separate
 * one.
 */
#include "platform/posix/SmbServices.h"

#include "platform/posix/PosixHostLookup.h"
#include "platform/posix/SmbFolderSource.h"
#include "platform/posix/SmbNetworkEnumeration.h"
#include "platform/posix/SmbSession.h"
#include "platform/posix/SmbWildcardListing.h"

#include <memory>

namespace platform {

void addSmbServices(PlatformServices& services) {
    auto session = std::make_shared<SmbSession>(std::make_unique<PosixHostLookup>());
    services.network = std::make_unique<SmbNetworkEnumeration>(session);
    services.files = std::make_unique<SmbWildcardListing>(std::make_unique<SmbFolderSource>(session));
    services.hosts = std::make_unique<PosixHostLookup>();
}

} // namespace platform
