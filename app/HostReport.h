#pragma once
// The line varnolet-scan --report writes on standard error for a host whose visit has
// ended: its name, its address (or that it has none), the echo answer's time (or
// none), how many shares or files were listed, and when nothing was, why:
//   PC1 198.18.0.11: echo 0.42 ms, 3 shares listed
//   QUIET 198.18.0.20: echo 0.31 ms, nothing listed: SMB port closed
//   GHOST (no address): no echo sent, nothing listed: no address
// Names from the network are shown as valid UTF-8 without control characters, so
// that none can act on the terminal.
#include "platform/ScanJournal.h"

#include <cstddef>
#include <string>
#include <string_view>

enum class Listed { Shares, Files };

std::string formatHostReport(const platform::HostRecord& host, std::size_t listed, Listed what);

// `text` as valid UTF-8 with every control character replaced by U+FFFD.
std::string printable(std::string_view text);
