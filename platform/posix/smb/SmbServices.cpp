#include "platform/posix/smb/SmbServices.h"

#include "platform/posix/lookup/PosixHostLookup.h"
#include "platform/posix/smb/SmbFolderSource.h"
#include "platform/posix/smb/SmbNetworkEnumeration.h"
#include "platform/posix/smb/SmbSession.h"
#include "platform/posix/smb/SmbWildcardListing.h"

#include <memory>

namespace platform {

void addSmbServices(PlatformServices& services, std::shared_ptr<ScanJournal> journal,
                    std::shared_ptr<const SmbLogin> fileLogin) {
    auto session =
        std::make_shared<SmbSession>(std::make_unique<PosixHostLookup>(), std::move(journal), std::move(fileLogin));
    services.network = std::make_unique<SmbNetworkEnumeration>(session);
    services.files = std::make_unique<SmbWildcardListing>(std::make_unique<SmbFolderSource>(session));
    services.hosts = std::make_unique<PosixHostLookup>();
}

} // namespace platform
