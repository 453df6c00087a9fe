#pragma once
// Which hosts a credential belongs to: the names of a credentials file's `hosts` line,
// as the scan shows the hosts, with `*` (any run of characters) and `?` (one character)
// allowed, case ignored as Windows ignores it in computer names. A lone `*` is the
// user's explicit choice to send the credential to every host.
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Whether `pattern` takes the host named `host`.
bool hostPatternMatch(std::string_view pattern, std::string_view host);
// Whether any of `scope` takes `host`; an empty scope takes none.
bool scopeCovers(const std::vector<std::string>& scope, std::string_view host);

} // namespace platform
