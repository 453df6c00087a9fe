#include "app/ScanOptions.h"

const char* const kScanUsage =
    "Usage: varnolet-scan [--disks] [--printers] [--stats]\n"
    "       varnolet-scan --files MASK [--subfolders] [--stats]\n"
    "Scans the local network for shared disks and printers, or for files whose names\n"
    "match MASK on the shared disks, and prints each result as a UNC path.\n"
    "  --disks          list shared disks\n"
    "  --printers       list shared printers\n"
    "  --files MASK     list files matching the wildcard MASK (such as *.txt)\n"
    "  --subfolders     with --files, search every subfolder too\n"
    "  --stats          at the end, print on standard error how many folder\n"
    "                   listings were fetched from the network\n"
    "  --help           show this text\n";

ParsedScanOptions parseScanOptions(const std::vector<std::string>& arguments) {
    ScanOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        if (a == "--disks") {
            options.disks = true;
        } else if (a == "--printers") {
            options.printers = true;
        } else if (a == "--subfolders") {
            options.subfolders = true;
        } else if (a == "--stats") {
            options.stats = true;
        } else if (a == "--help") {
            options.help = true;
        } else if (a == "--files") {
            if (i + 1 == arguments.size()) return {std::nullopt, "--files needs a mask"};
            options.filesMask = arguments[++i];
        } else {
            return {std::nullopt, "unknown option: " + a};
        }
    }
    if (options.help) return {options, {}};
    if (options.filesMask && (options.disks || options.printers))
        return {std::nullopt, "--files cannot be combined with --disks or --printers"};
    if (options.subfolders && !options.filesMask) return {std::nullopt, "--subfolders goes with --files"};
    if (!options.disks && !options.printers && !options.filesMask)
        return {std::nullopt, "nothing to scan for: give --disks, --printers or --files MASK"};
    return {options, {}};
}
