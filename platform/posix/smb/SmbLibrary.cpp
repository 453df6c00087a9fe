#include "platform/posix/smb/SmbLibrary.h"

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
    SmbLibrary functions{};
};

std::optional<Loaded> load() {
    LibraryHandle handle(dlopen("libsmbclient.so.0", RTLD_NOW | RTLD_LOCAL));
    if (!handle) return std::nullopt;
    void* h = handle.get();
    SmbLibrary f{};
    const bool complete = resolve(h, "smbc_new_context", f.newContext) &&
                          resolve(h, "smbc_free_context", f.freeContext) &&
                          resolve(h, "smbc_init_context", f.initContext) &&
                          resolve(h, "smbc_setOptionUseKerberos", f.setOptionUseKerberos) &&
                          resolve(h, "smbc_setOptionFallbackAfterKerberos", f.setOptionFallbackAfterKerberos) &&
                          resolve(h, "smbc_setOptionUseCCache", f.setOptionUseCCache) &&
                          resolve(h, "smbc_setOptionDebugToStderr", f.setOptionDebugToStderr) &&
                          resolve(h, "smbc_setOptionProtocols", f.setOptionProtocols) &&
                          resolve(h, "smbc_setUser", f.setUser) && resolve(h, "smbc_setDebug", f.setDebug) &&
                          resolve(h, "smbc_setTimeout", f.setTimeout) && resolve(h, "smbc_setPort", f.setPort) &&
                          resolve(h, "smbc_setFunctionAuthDataWithContext", f.setFunctionAuthDataWithContext) &&
                          resolve(h, "smbc_setOptionUserData", f.setOptionUserData) &&
                          resolve(h, "smbc_getOptionUserData", f.getOptionUserData) &&
                          resolve(h, "smbc_getFunctionOpendir", f.getFunctionOpendir) &&
                          resolve(h, "smbc_getFunctionClosedir", f.getFunctionClosedir) &&
                          resolve(h, "smbc_getFunctionReaddir", f.getFunctionReaddir) &&
                          resolve(h, "smbc_getFunctionReaddirPlus2", f.getFunctionReaddirPlus2) &&
                          resolve(h, "smbc_getFunctionPurgeCachedServers", f.getFunctionPurgeCachedServers);
    if (!complete) return std::nullopt;
    return Loaded{std::move(handle), f};
}

} // namespace

const SmbLibrary* SmbLibrary::get() {
    // Kept for the life of the process: contexts made from it live until its end.
    static const std::optional<Loaded> loaded = load();
    return loaded ? &loaded->functions : nullptr;
}

} // namespace platform
