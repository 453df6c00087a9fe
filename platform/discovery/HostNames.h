#pragma once
// Computer names compare without regard to ASCII case, as Windows compares them.
#include <string>
#include <string_view>

namespace platform {

bool sameHostName(std::string_view a, std::string_view b);
// The name upper-cased (ASCII letters only), as a key that sameHostName agrees with.
std::string hostNameKey(std::string_view name);

} // namespace platform
