/*
 * Runs a scan from the command line: bad arguments print the error and usage to stderr and return
 * 2, help goes to stdout with 0, and otherwise runScanCommand decides the exit status.
 */
#include "app/ScanCommand.h"
#include "app/ScanOptions.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const ParsedScanOptions parsed = parseScanOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.options) {
        std::fprintf(stderr, "varnolet-scan: %s\n%s", parsed.error.c_str(), kScanUsage);
        return 2;
    }
    if (parsed.options->help) {
        std::fputs(kScanUsage, stdout);
        return 0;
    }
    return runScanCommand(*parsed.options);
}
