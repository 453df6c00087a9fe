#include "platform/posix/smb/SmbServices.h"

#include "platform/posix/discovery/PosixDiscoverySources.h"
#include "platform/posix/lookup/PosixHostLookup.h"
#include "platform/posix/smb/SmbFolderSource.h"
#include "platform/posix/smb/SmbNetworkEnumeration.h"
#include "platform/posix/smb/SmbSession.h"
#include "platform/posix/smb/SmbWildcardListing.h"

#include <memory>

namespace platform {

void addSmbServices(PlatformServices& services, std::shared_ptr<ScanJournal> journal,
                    std::shared_ptr<const SmbLogin> fileLogin) {
    // What discovery learns in a walk serves every lookup of a host name after it.
    auto learned = std::make_shared<LearnedAddresses>();
    auto session = std::make_shared<SmbSession>(std::make_unique<PosixHostLookup>(learned), std::move(journal),
                                                std::move(fileLogin));
    services.network =
        std::make_unique<SmbNetworkEnumeration>(session, makePosixDiscoverySources(), learned);
    services.files = std::make_unique<SmbWildcardListing>(std::make_unique<SmbFolderSource>(session));
    services.hosts = std::make_unique<PosixHostLookup>(learned);
}

} // namespace platform
