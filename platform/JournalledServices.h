#pragma once
// The core's services, wrapped so that what passes through them is recorded in a scan
// journal: host lookups, echo exchanges (with their time), the servers of the walk and
// the shares of a host as the network enumeration hands them out, and each entry a
// wildcard listing hands out. What they return is passed on unchanged.
#include "platform/PlatformServices.h"
#include "platform/ScanJournal.h"

#include <memory>

namespace platform {

void journalServices(PlatformServices& services, std::shared_ptr<ScanJournal> journal);

} // namespace platform
