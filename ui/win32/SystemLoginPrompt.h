#pragma once
// The window's login prompt on Windows: the system's own, shown by the network
// provider when a connection to the host's IPC$ asks for it, owned by the program's
// window. The connection it makes stays for the logon session, so the enumeration that
// was refused can be tried again; Credential Manager keeps the login if the user ticks
// that in the system's prompt.
#include "platform/LoginPrompt.h"

namespace ui::win32 {

class SystemLoginPrompt final : public platform::LoginPrompt {
public:
    // LogIn once the connection is made, Skip when the user cancels or it fails; the
    // answer carries no login: the system keeps it.
    platform::LoginAnswer ask(const platform::LoginQuestion& question) override;
};

} // namespace ui::win32
