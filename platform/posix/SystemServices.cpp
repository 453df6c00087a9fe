/*
 * Creates the four services that need no SMB session. Each is held by its own unique_ptr, and
 * whatever the caller had in those slots is replaced.
 */
#include "platform/posix/SystemServices.h"

#include "platform/posix/IcmpEchoSocket.h"
#include "platform/posix/ImmediateExit.h"
#include "platform/posix/PeLanguageModule.h"
#include "platform/posix/XdgShellOpen.h"

namespace platform {

void addSystemServices(PlatformServices& services) {
    services.language = std::make_unique<PeLanguageModule>();
    services.shell = std::make_unique<XdgShellOpen>();
    services.process = std::make_unique<ImmediateExit>();
    services.icmp = std::make_unique<IcmpEchoSocket>();
}

} // namespace platform
