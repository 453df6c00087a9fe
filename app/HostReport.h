#pragma once
// The line varnolet-scan --report writes on standard error for a host whose visit has
// ended: its name, its address (or that it has none), the echo answer's time (or
// none), how many shares or files were listed, and when nothing was, why:
//   PC1 198.18.0.11: echo 0.42 ms, 3 shares listed
//   QUIET 198.18.0.20: echo 0.31 ms, nothing listed: SMB port closed
//   GHOST (no address): no echo sent, nothing listed: no address
// Names from the network are shown escaped as `ls` shows them on a terminal, so that
// none can act on it and each stays on its line.
#include "platform/ScanJournal.h"

#include <cstddef>
#include <string>

enum class Listed { Shares, Files };

std::string formatHostReport(const platform::HostRecord& host, std::size_t listed, Listed what);
