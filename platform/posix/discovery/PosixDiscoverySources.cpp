/*
 * Puts together the socket-based sources with libxml2 as their XML parser and a callable that
 * starts the Avahi browse, so the browse is not started here.
 */
#include "platform/posix/discovery/PosixDiscoverySources.h"

#include "platform/posix/discovery/AvahiSource.h"
#include "platform/posix/discovery/LibxmlParser.h"

namespace platform {

std::unique_ptr<DiscoverySources> makePosixDiscoverySources(DiscoveryWindow window, std::shared_ptr<PollLoop> loop) {
    return std::make_unique<SocketDiscoverySources>(
        std::make_unique<LibxmlParser>(), []() -> std::unique_ptr<DesktopDnsSd> { return AvahiSource::start(); },
        window, std::move(loop));
}

} // namespace platform
