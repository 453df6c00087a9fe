#pragma once
// What the errno of a failed SMB request says of the host, for the scan's report.
#include "platform/ScanJournal.h"

namespace platform {

// ECONNREFUSED: no SMB server takes connections; ETIMEDOUT: the host went silent;
// EACCES, EPERM: refused; anything else: the listing failed.
SmbFailure smbFailureOf(int error);

} // namespace platform
