// The one place where the Linux program picks its adapters.
#include "platform/JournalledServices.h"
#include "platform/PlatformServices.h"
#include "platform/posix/credentials/SecretServiceKeyring.h"
#include "platform/posix/credentials/UserLogin.h"
#include "platform/posix/icmp/IcmpEchoSocket.h"
#include "platform/posix/icmp/RawIcmpSocket.h"
#include "platform/posix/lang/PeLanguageModule.h"
#include "platform/posix/process/ImmediateExit.h"
#include "platform/posix/shell/XdgShellOpen.h"
#include "platform/posix/smb/SmbServices.h"

#include <memory>

namespace platform {

PlatformServices makePlatformServices(const PlatformSetup& setup) {
    PlatformServices services;
    // Every socket of the network layer joins this one loop.
    auto loop = std::make_shared<PollLoop>();
    // First: a program installed with a capability gives it up here.
    services.icmp = std::make_unique<IcmpEchoSocket>(takeRawIcmpSocket(), loop);
    services.language = std::make_unique<PeLanguageModule>();
    services.shell = std::make_unique<XdgShellOpen>();
    services.process = std::make_unique<ImmediateExit>();
    // Read only now that the capabilities are gone: with the user's own rights.
    auto keyring = std::make_shared<SecretServiceKeyring>();
    std::shared_ptr<AskedLogins> asked =
        setup.loginPrompt ? std::make_shared<AskedLogins>(setup.loginPrompt, keyring) : nullptr;
    addSmbServices(services, setup.journal, credentialsFileLogin(setup.credentialsFile), std::move(keyring),
                   std::move(asked), std::move(loop));
    if (setup.journal) journalServices(services, setup.journal);
    return services;
}

} // namespace platform
