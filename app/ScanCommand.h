#pragma once
// varnolet-scan: the main window's scan, driven from the command line on the headless
// widget layer. Results go to standard output as they are listed, status to standard
// error.
#include "app/ScanOptions.h"

// Runs one scan with the given criteria; returns the process's exit code.
int runScanCommand(const ScanOptions& options);
