#pragma once
// Host lookup through Windows Sockets 1.1: WSAStartup, gethostbyname, WSACleanup, all
// three for every lookup.
#include "platform/HostLookup.h"

namespace platform::win32 {

class Win32HostLookup final : public HostLookup {
public:
    std::vector<Ipv4Address> lookup(const char* name) override;
};

} // namespace platform::win32
