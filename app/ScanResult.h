#pragma once
// One result of varnolet-scan with the facts the scan journal holds about it.
#include "platform/ScanJournal.h"

#include <cstdint>
#include <optional>
#include <string>

struct ScanResult {
    enum class Kind { Disk, Printer, File, Folder };

    std::string path;                   // the UNC path, as the result list shows it
    std::string host;                   // as the walk named it
    std::optional<std::string> address; // dotted IPv4
    std::string share;
    std::optional<Kind> kind;
    std::optional<std::uint64_t> size;           // files only
    std::optional<std::uint64_t> lastWriteTime;  // files only: 100-ns ticks since 1601-01-01 UTC
};

// The result at `path`, just appended to the result list, with what `journal` knows of
// it: a share (\\HOST\SHARE) of the host being visited, or the entry (\\HOST\SHARE\...\NAME)
// a wildcard listing handed out last. Facts the journal does not hold stay empty.
ScanResult describeResult(const std::string& path, const platform::ScanJournal& journal);
