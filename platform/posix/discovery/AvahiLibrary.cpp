/*
 * Fills a table of libavahi-client function pointers at run time, through which AvahiSource makes
 * its calls. The outcome of the first get() is kept, a failure too, so later calls do not try
 * again.
 */
#include "platform/posix/discovery/AvahiLibrary.h"

#include "platform/posix/SharedLibrary.h"

#include <optional>

namespace platform {
namespace {

std::optional<LoadedLibrary<AvahiLibrary>> load() {
    // Stops at the first symbol that does not resolve and reports false. A pointer added to
    // AvahiLibrary needs its own resolve in this chain.
    return loadLibrary<AvahiLibrary>("libavahi-client.so.3", [](const SharedLibrary& l, AvahiLibrary& f) {
        return l.resolve("avahi_client_new", f.clientNew) && l.resolve("avahi_client_free", f.clientFree) &&
               l.resolve("avahi_service_browser_new", f.serviceBrowserNew) &&
               l.resolve("avahi_service_resolver_new", f.serviceResolverNew) &&
               l.resolve("avahi_service_resolver_free", f.serviceResolverFree);
    });
}

} // namespace

const AvahiLibrary* AvahiLibrary::get() {
    // Kept for the life of the process, like the clients made from it.
    static const std::optional<LoadedLibrary<AvahiLibrary>> loaded = load();
    return loaded ? &loaded->functions : nullptr;
}

} // namespace platform
