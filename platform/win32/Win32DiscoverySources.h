#pragma once
// The discovery sources of Windows: the same WS-Discovery and multicast DNS sources as
// on Linux, over Winsock, with SOAP read by XmlLite.
#include "platform/discovery/DiscoverySources.h"

#include <memory>

namespace platform::win32 {

std::unique_ptr<DiscoverySources> makeWin32DiscoverySources();

} // namespace platform::win32
