#pragma once
// libavahi-client, loaded when a walk first asks DNS-SD instead of at start-up: it
// brings D-Bus and more with it, which a program that never walks the network would
// load for nothing.
#include <avahi-client/client.h>
#include <avahi-client/lookup.h>

namespace platform {

struct AvahiLibrary {
    // The library, loaded on the first call; null when it cannot be loaded.
    static const AvahiLibrary* get();

    decltype(&avahi_client_new) clientNew;
    decltype(&avahi_client_free) clientFree;
    decltype(&avahi_service_browser_new) serviceBrowserNew;
    decltype(&avahi_service_resolver_new) serviceResolverNew;
    decltype(&avahi_service_resolver_free) serviceResolverFree;
};

} // namespace platform
