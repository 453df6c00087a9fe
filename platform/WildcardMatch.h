#pragma once
// The Windows wildcard rules for one name, as FindFirstFile applies them:
// `*` and `?`, `*.*` matches every name, `*.` names without an extension, a trailing
// `?` also matches nothing, comparison ignores case. An empty mask matches nothing.
#include <string_view>

namespace platform {

bool wildcardMatch(std::string_view mask, std::string_view name);

} // namespace platform
