#pragma once
// Host lookup through Windows Sockets 1.1: WSAStartup, gethostbyname, WSACleanup, all
// three for every lookup; before them the addresses that discovery learned in the
// current walk.
#include "platform/HostLookup.h"
#include "platform/discovery/LearnedAddresses.h"

#include <memory>

namespace platform::win32 {

class Win32HostLookup final : public HostLookup {
public:
    // `learned` may be null: then only the system's resolver is asked.
    explicit Win32HostLookup(std::shared_ptr<const LearnedAddresses> learned = nullptr);
    std::vector<Ipv4Address> lookup(const char* name) override;

private:
    std::shared_ptr<const LearnedAddresses> learned_;
};

} // namespace platform::win32
