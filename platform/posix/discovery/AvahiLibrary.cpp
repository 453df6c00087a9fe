#include "platform/posix/discovery/AvahiLibrary.h"

#include <dlfcn.h>

#include <memory>
#include <optional>

namespace platform {
namespace {

struct CloseLibrary {
    void operator()(void* handle) const { dlclose(handle); }
};
using LibraryHandle = std::unique_ptr<void, CloseLibrary>;

template <typename Function>
bool resolve(void* handle, const char* name, Function& out) {
    out = reinterpret_cast<Function>(dlsym(handle, name));
    return out != nullptr;
}

struct Loaded {
    LibraryHandle handle;
    AvahiLibrary functions{};
};

std::optional<Loaded> load() {
    LibraryHandle handle(dlopen("libavahi-client.so.3", RTLD_NOW | RTLD_LOCAL));
    if (!handle) return std::nullopt;
    void* h = handle.get();
    AvahiLibrary f{};
    const bool complete = resolve(h, "avahi_client_new", f.clientNew) &&
                          resolve(h, "avahi_client_free", f.clientFree) &&
                          resolve(h, "avahi_service_browser_new", f.serviceBrowserNew) &&
                          resolve(h, "avahi_service_resolver_new", f.serviceResolverNew) &&
                          resolve(h, "avahi_service_resolver_free", f.serviceResolverFree);
    if (!complete) return std::nullopt;
    return Loaded{std::move(handle), f};
}

} // namespace

const AvahiLibrary* AvahiLibrary::get() {
    // Kept for the life of the process, like the clients made from it.
    static const std::optional<Loaded> loaded = load();
    return loaded ? &loaded->functions : nullptr;
}

} // namespace platform
