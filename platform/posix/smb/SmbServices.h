#pragma once
// The services of Linux that go over SMB: the network neighbourhood, wildcard
// listings of UNC paths, and host-name lookup.
#include "platform/PlatformServices.h"
#include "platform/ScanJournal.h"
#include "platform/discovery/transport/PollLoop.h"
#include "platform/SmbLogin.h"
#include "platform/posix/credentials/AskedLogins.h"
#include "platform/posix/credentials/Keyring.h"

#include <memory>

namespace platform {

// Fills services.network, services.files and services.hosts. What only the SMB
// adapters can tell (why a host gave nothing, which listings went to the network) goes
// to `journal` when there is one.
// `fileLogin`: the user's credentials file, if any; `keyring`: the desktop keyring, if
// any. `asked`: the logins the user is asked for where a host refuses guests; none:
// nobody is asked. Every socket of theirs joins `loop` (none: one of their own).
void addSmbServices(PlatformServices& services, std::shared_ptr<ScanJournal> journal = nullptr,
                    std::shared_ptr<const SmbLogin> fileLogin = nullptr, std::shared_ptr<Keyring> keyring = nullptr,
                    std::shared_ptr<AskedLogins> asked = nullptr, std::shared_ptr<PollLoop> loop = nullptr);

} // namespace platform
