#pragma once
// The command line of varnolet-scan.
#include "app/ResultFormat.h"

#include <optional>
#include <string>
#include <vector>

struct ScanOptions {
    bool disks = false;
    bool printers = false;
    std::optional<std::string> filesMask;
    bool subfolders = false;
    bool help = false;
    bool stats = false; // tell how many folder listings went to the network
    ResultFormat format = ResultFormat::Text;
    bool nulEnded = false; // text results ended by a NUL, for names that hold line feeds
    bool quiet = false;  // no status on standard error
    bool report = false; // a line per host on standard error
    // The user's credentials file; none: VARNOLET_AUTH_FILE, if set.
    std::optional<std::string> authenticationFile;
};

struct ParsedScanOptions {
    std::optional<ScanOptions> options;
    std::string error; // set when options is empty
};

ParsedScanOptions parseScanOptions(const std::vector<std::string>& arguments);

extern const char* const kScanUsage;
