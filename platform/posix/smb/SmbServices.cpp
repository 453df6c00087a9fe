#include "platform/posix/smb/SmbServices.h"

#include "platform/CredentialScope.h"

#include "platform/posix/discovery/PosixDiscoverySources.h"
#include "platform/posix/lookup/PosixHostLookup.h"
#include "platform/posix/smb/SmbFolderSource.h"
#include "platform/posix/smb/SmbNetworkEnumeration.h"
#include "platform/posix/smb/SmbSession.h"
#include "platform/posix/smb/SmbWildcardListing.h"

#include <memory>

namespace platform {

void addSmbServices(PlatformServices& services, std::shared_ptr<ScanJournal> journal,
                    std::shared_ptr<const SmbLogin> fileLogin, std::shared_ptr<Keyring> keyring,
                    std::shared_ptr<AskedLogins> asked, std::shared_ptr<PollLoop> loop) {
    if (!loop) loop = std::make_shared<PollLoop>();
    // What discovery learns in a walk serves every lookup of a host name after it, but
    // for the hosts the credentials are for.
    auto learned = std::make_shared<LearnedAddresses>();
    const NameLookups::Credentialed credentialed = [fileLogin, keyring](std::string_view name) {
        return (fileLogin && scopeCovers(fileLogin->hosts, name)) || (keyring && keyring->find(name));
    };
    // Every lookup notes where it led: the scan looks a host up and then opens it by
    // its address. The scan's lookups and the look-ahead's are the same ones.
    auto resolved = std::make_shared<ResolvedNames>();
    auto names = std::make_shared<NameLookups>(loop, learned, credentialed, resolved);
    auto session = std::make_shared<SmbSession>(std::make_unique<PosixHostLookup>(names), std::move(journal),
                                                std::move(fileLogin), resolved, std::move(keyring), std::move(asked),
                                                loop);
    services.network = std::make_unique<SmbNetworkEnumeration>(session, makePosixDiscoverySources({}, loop),
                                                               learned, names);
    services.files = std::make_unique<SmbWildcardListing>(std::make_unique<SmbFolderSource>(session));
    services.hosts = std::make_unique<PosixHostLookup>(std::move(names));
}

} // namespace platform
