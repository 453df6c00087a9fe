#pragma once
// A UNC path as an smb:// URL, the form the desktop's opener understands.
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// `\\host\share\dir\file` -> `smb://host/share/dir/file`. Backslashes and forward
// slashes both separate parts, as on Windows; empty parts between them are dropped, a
// trailing separator is kept. Each part is percent-encoded as UTF-8 bytes, keeping
// only the unreserved characters of RFC 3986, so nothing in a name can change the
// URL's structure. Nothing when the path does not begin with `\\` and a host name.
std::optional<std::string> smbUrlFromUnc(std::string_view unc);

} // namespace platform
