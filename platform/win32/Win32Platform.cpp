/*
 * Builds the Windows implementation behind each platform interface and returns the set by value.
 * The network walk and the host lookup are given one shared address table, so what discovery
 * learns while servers are being listed is at hand when their names are resolved. Journalling is
 * optional and goes on at the end.
 */
#include "platform/JournalledServices.h"
#include "platform/PlatformServices.h"
#include "platform/win32/Win32DiscoverySources.h"
#include "platform/win32/Win32HostLookup.h"
#include "platform/win32/Win32IcmpSocket.h"
#include "platform/win32/Win32LanguageModule.h"
#include "platform/win32/Win32NetworkEnumeration.h"
#include "platform/win32/Win32ProcessExit.h"
#include "platform/win32/Win32ShellOpen.h"
#include "platform/win32/Win32WildcardListing.h"

namespace platform {

PlatformServices makePlatformServices(const PlatformSetup& setup) {
    PlatformServices services;
    // What discovery learns in a walk serves every lookup of a host name after it.
    auto learned = std::make_shared<LearnedAddresses>();
    services.network = std::make_unique<win32::Win32NetworkEnumeration>(win32::makeWin32DiscoverySources(), learned,
                                                                       setup.loginPrompt);
    services.files = std::make_unique<win32::Win32WildcardListing>();
    services.hosts = std::make_unique<win32::Win32HostLookup>(learned);
    services.icmp = std::make_unique<win32::Win32IcmpSocket>();
    services.shell = std::make_unique<win32::Win32ShellOpen>();
    services.language = std::make_unique<win32::Win32LanguageModule>();
    services.process = std::make_unique<win32::Win32ProcessExit>();
    // Kept last because journalServices works on the set as it stands: a service assigned after
    // this line would replace whatever was put in place here.
    if (setup.journal) journalServices(services, setup.journal);
    return services;
}

} // namespace platform
