#pragma once
// What the core needs of the operating system, handed to TForm1 when it is built.
#include "platform/HostLookup.h"
#include "platform/IcmpSocket.h"
#include "platform/LanguageModule.h"
#include "platform/LoginPrompt.h"
#include "platform/NetworkEnumeration.h"
#include "platform/ProcessExit.h"
#include "platform/ScanJournal.h"
#include "platform/SetupRefused.h"
#include "platform/ShellOpen.h"
#include "platform/WildcardListing.h"

#include <memory>
#include <optional>
#include <string>

namespace platform {

struct PlatformServices {
    std::unique_ptr<NetworkEnumeration> network;
    std::unique_ptr<WildcardListing> files;
    std::unique_ptr<HostLookup> hosts;
    std::unique_ptr<IcmpSocket> icmp;
    std::unique_ptr<ShellOpen> shell;
    std::unique_ptr<LanguageModule> language;
    std::unique_ptr<ProcessExit> process;
};

// What a program asks of its services beyond the core's needs.
struct PlatformSetup {
    // Where the services record what they see (the command line reads it); none: nothing
    // is recorded.
    std::shared_ptr<ScanJournal> journal;
    // The user's credentials file; none: on Linux, the one VARNOLET_AUTH_FILE names.
    std::optional<std::string> credentialsFile;
    // The window program's: asks the user for a login where a host refuses guests and
    // anonymous users and nothing the user gave covers it (on Windows, the system's own
    // prompt). None: nobody is asked (the command line).
    std::shared_ptr<LoginPrompt> loginPrompt;
};

// The real services of the platform the program is built for. Made before anything
// else: on Linux this gives up the capabilities the program may be installed with.
// Throws SetupRefused when the setup cannot be used (a credentials file that others
// may read).
PlatformServices makePlatformServices(const PlatformSetup& setup = {});

} // namespace platform
