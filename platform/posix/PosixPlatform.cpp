// The one place where the Linux program picks its adapters.
#include "platform/PlatformServices.h"
#include "platform/posix/icmp/IcmpEchoSocket.h"
#include "platform/posix/icmp/RawIcmpSocket.h"
#include "platform/posix/lang/PeLanguageModule.h"
#include "platform/posix/process/ImmediateExit.h"
#include "platform/posix/shell/XdgShellOpen.h"
#include "platform/posix/smb/SmbServices.h"

#include <memory>

namespace platform {

PlatformServices makePlatformServices() {
    PlatformServices services;
    // First: a program installed with a capability gives it up here.
    services.icmp = std::make_unique<IcmpEchoSocket>(takeRawIcmpSocket());
    services.language = std::make_unique<PeLanguageModule>();
    services.shell = std::make_unique<XdgShellOpen>();
    services.process = std::make_unique<ImmediateExit>();
    addSmbServices(services);
    return services;
}

} // namespace platform
