#pragma once
// Whether the user has a Kerberos ticket: a ticket-granting ticket that has not expired
// in the default credentials cache (KRB5CCNAME, else the system's default).
#include <optional>
#include <string>

namespace platform {

// The principal the ticket is for (alice@EXAMPLE.COM), or none.
std::optional<std::string> kerberosPrincipal();

} // namespace platform
