#pragma once
// The services of Linux that go over SMB: the network neighbourhood, wildcard
// listings of UNC paths, and host-name lookup.
#include "platform/PlatformServices.h"

namespace platform {

// Fills services.network, services.files and services.hosts.
void addSmbServices(PlatformServices& services);

} // namespace platform
