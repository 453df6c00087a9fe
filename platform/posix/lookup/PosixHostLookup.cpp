/*
 * Passes the scan's lookups to a NameLookups object that may be shared.
 */
#include "platform/posix/lookup/PosixHostLookup.h"

#include <utility>

namespace platform {

// Nothing else holds this new loop, so it turns only while a lookup waits.
PosixHostLookup::PosixHostLookup(std::shared_ptr<const LearnedAddresses> learned,
                                 NameLookups::Credentialed credentialed, std::shared_ptr<ResolvedNames> resolved)
    : names_(std::make_shared<NameLookups>(std::make_shared<PollLoop>(), std::move(learned), std::move(credentialed),
                                           std::move(resolved))) {}

std::vector<Ipv4Address> PosixHostLookup::lookup(const char* name) {
    // Building a std::string from null would be undefined.
    if (!name) return {};
    return names_->lookup(name);
}

} // namespace platform
