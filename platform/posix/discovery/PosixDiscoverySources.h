#pragma once
// The discovery sources of Linux: SOAP read by libxml2, DNS-SD through the Avahi
// daemon where one runs.
#include "platform/discovery/transport/SocketDiscoverySources.h"

#include <memory>

namespace platform {

// The window runs `loop` (if given), whose members go on meanwhile.
std::unique_ptr<DiscoverySources> makePosixDiscoverySources(DiscoveryWindow window = {},
                                                            std::shared_ptr<PollLoop> loop = nullptr);

} // namespace platform
