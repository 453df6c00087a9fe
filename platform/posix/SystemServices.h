#pragma once
// The Linux system services: language module, shell open, process exit, ICMP echo.
#include "platform/PlatformServices.h"

namespace platform {

// Fills `.language`, `.shell`, `.process` and `.icmp`.
void addSystemServices(PlatformServices& services);

} // namespace platform
