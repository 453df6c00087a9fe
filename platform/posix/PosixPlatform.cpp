#include "platform/PlatformServices.h"
#include "platform/posix/SmbServices.h"
#include "platform/posix/SystemServices.h"

namespace platform {

PlatformServices makePlatformServices() {
    PlatformServices services;
    addSystemServices(services);
    addSmbServices(services);
    return services;
}

} // namespace platform
