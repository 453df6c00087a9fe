#include "platform/posix/discovery/PosixDiscoverySources.h"

#include "platform/posix/discovery/AvahiSource.h"
#include "platform/posix/discovery/LibxmlParser.h"

namespace platform {

std::unique_ptr<DiscoverySources> makePosixDiscoverySources(DiscoveryWindow window) {
    return std::make_unique<SocketDiscoverySources>(
        std::make_unique<LibxmlParser>(), []() -> std::unique_ptr<DesktopDnsSd> { return AvahiSource::start(); },
        window);
}

} // namespace platform
