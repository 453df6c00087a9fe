#pragma once
// A wildcard pattern over a UNC path, \\HOST\SHARE\dir\MASK, taken apart.
#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct UncPattern {
    std::string host;   // HOST, as written
    std::string folder; // SHARE\dir\ : the share and folders below the host, with the closing separator
    std::string mask;   // the last part: everything after the last separator
};

// Backslashes and forward slashes both separate parts, as on Windows. Nothing unless
// the pattern begins with \\, a host and a share.
std::optional<UncPattern> splitUncPattern(std::string_view pattern);

// The smb:// URL of `folder` (SHARE\dir\) on the host at `address`, every part
// percent-encoded: smb://ADDRESS/SHARE/dir/.
std::optional<std::string> smbFolderUrl(std::string_view address, std::string_view folder);

} // namespace platform
