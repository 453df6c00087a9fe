/*
 * Reads the argument list into a set of options, or into a single message saying why it was
 * refused. One pass takes the arguments from left to right and stops at the first it cannot
 * accept. The rules about combinations are checked after that pass, so the order in which options
 * are given does not affect them. A result holds either options or an error text, and callers must
 * look at the optional before using it.
 */
#include "app/ScanOptions.h"

// The option names are written here and again in parseScanOptions, with nothing to tie them
// together. A new or renamed option has to be changed in both places.
const char* const kScanUsage =
    "Usage: varnolet-scan [--disks] [--printers] [OPTION]...\n"
    "       varnolet-scan --files MASK [--subfolders] [OPTION]...\n"
    "Scans the local network for shared disks and printers, or for files whose names\n"
    "match MASK on the shared disks, and prints each result as a UNC path.\n"
    "  --disks          list shared disks\n"
    "  --printers       list shared printers\n"
    "  --files MASK     list files matching the wildcard MASK (such as *.txt)\n"
    "  --subfolders     with --files, search every subfolder too\n"
    "  --format FORMAT  text (UNC paths, the default), tsv (a header line, then path,\n"
    "                   host, address, share, kind, size, last write time) or json\n"
    "                   (JSON Lines: one object per result); on a terminal the text\n"
    "                   shows control characters escaped, as ls does\n"
    "  --null           with the text format, end each path with a NUL instead of a\n"
    "                   line feed (as find -print0), for names that hold line feeds\n"
    "  --report         after each host, a line on standard error: its address, the\n"
    "                   echo answer's time, what was listed, or why nothing was\n"
    "  --quiet          no status on standard error\n"
    "  --authentication-file FILE\n"
    "                   log in with the credentials in FILE (username, password and\n"
    "                   domain lines, as smbclient reads them; readable by its owner\n"
    "                   only); without it, VARNOLET_AUTH_FILE names the file\n"
    "  --stats          at the end, print on standard error how many folder\n"
    "                   listings were fetched from the network\n"
    "  --help           show this text\n"
    "A Kerberos ticket, when the user has one, is used before any credentials file;\n"
    "without either the scan logs in as guest, or anonymously.\n";

ParsedScanOptions parseScanOptions(const std::vector<std::string>& arguments) {
    ScanOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        // Takes the argument after the current one and moves the index on to it, so the loop does
        // not read it again as an option. It is taken whatever it looks like: "--files --disks"
        // makes "--disks" the mask. When nothing follows, the result is false and the index stays
        // put. The value must be a separate argument, since "--files=*.txt" matches no branch and
        // is refused as unknown.
        const auto value = [&](std::string& out) {
            if (i + 1 == arguments.size()) return false;
            out = arguments[++i];
            return true;
        };
        std::string text;
        if (a == "--disks") {
            options.disks = true;
        } else if (a == "--printers") {
            options.printers = true;
        } else if (a == "--subfolders") {
            options.subfolders = true;
        } else if (a == "--stats") {
            options.stats = true;
        } else if (a == "--quiet") {
            options.quiet = true;
        } else if (a == "--null") {
            options.nulEnded = true;
        } else if (a == "--report") {
            options.report = true;
        } else if (a == "--help") {
            // Only noted here, so a bad argument before or after it still ends the parse with an
            // error.
            options.help = true;
        } else if (a == "--files") {
            if (!value(text)) return {std::nullopt, "--files needs a mask"};
            // When an option with a value is repeated, the last one counts.
            options.filesMask = text;
        } else if (a == "--format") {
            if (!value(text)) return {std::nullopt, "--format needs text, tsv or json"};
            const std::optional<ResultFormat> format = parseResultFormat(text);
            // The name is matched exactly, so "JSON" in capitals is refused.
            if (!format) return {std::nullopt, "unknown format: " + text + " (text, tsv or json)"};
            options.format = *format;
        } else if (a == "--authentication-file") {
            if (!value(text)) return {std::nullopt, "--authentication-file needs a file"};
            options.authenticationFile = text;
        } else if (a.rfind("--password", 0) == 0 || a.rfind("--user", 0) == 0) {
            // Whatever follows is not echoed: it may be a password.
            return {std::nullopt, "credentials are never taken on the command line: put them in a file that only you "
                                  "can read and name it with --authentication-file"};
        } else {
            return {std::nullopt, "unknown option: " + a};
        }
    }
    // Comes before the checks on combinations. Otherwise "--help" alone would be refused for
    // giving nothing to scan for.
    if (options.help) return {options, {}};
    // Disks and printers may be asked for together; it is the mask that excludes both.
    if (options.filesMask && (options.disks || options.printers))
        return {std::nullopt, "--files cannot be combined with --disks or --printers"};
    // Checked against the final format, so "--null --format json" and "--format json --null" are
    // both refused, while --null alone passes because text is the default.
    if (options.nulEnded && options.format != ResultFormat::Text) return {std::nullopt, "--null goes with the text format"};
    if (options.subfolders && !options.filesMask) return {std::nullopt, "--subfolders goes with --files"};
    // From here on, accepted options name at least one thing to look for, which runScanCommand
    // relies on when it chooses between the mask and the share boxes.
    if (!options.disks && !options.printers && !options.filesMask)
        return {std::nullopt, "nothing to scan for: give --disks, --printers or --files MASK"};
    return {options, {}};
}
