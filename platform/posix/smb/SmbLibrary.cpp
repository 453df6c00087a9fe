/*
 * Fills a table of libsmbclient function pointers by symbol name and hands out one shared pointer
 * to it. get() runs load() on its first call and keeps the outcome, a failure included, so later
 * calls return null again without another attempt.
 */
#include "platform/posix/smb/SmbLibrary.h"

#include "platform/posix/SharedLibrary.h"

#include <optional>

namespace platform {
namespace {

std::optional<LoadedLibrary<SmbLibrary>> load() {
    // Each pointer in SmbLibrary needs its line here. The && chain stops at the first symbol that
    // does not resolve, leaving the pointers after it untouched.
    return loadLibrary<SmbLibrary>("libsmbclient.so.0", [](const SharedLibrary& l, SmbLibrary& f) {
        return l.resolve("smbc_new_context", f.newContext) && l.resolve("smbc_free_context", f.freeContext) &&
               l.resolve("smbc_init_context", f.initContext) &&
               l.resolve("smbc_setOptionUseKerberos", f.setOptionUseKerberos) &&
               l.resolve("smbc_setOptionFallbackAfterKerberos", f.setOptionFallbackAfterKerberos) &&
               l.resolve("smbc_setOptionUseCCache", f.setOptionUseCCache) &&
               l.resolve("smbc_setOptionDebugToStderr", f.setOptionDebugToStderr) &&
               l.resolve("smbc_setOptionProtocols", f.setOptionProtocols) &&
               l.resolve("smbc_setConfiguration", f.setConfiguration) && l.resolve("smbc_setUser", f.setUser) &&
               l.resolve("smbc_setDebug", f.setDebug) && l.resolve("smbc_setTimeout", f.setTimeout) &&
               l.resolve("smbc_setPort", f.setPort) &&
               l.resolve("smbc_setFunctionAuthDataWithContext", f.setFunctionAuthDataWithContext) &&
               l.resolve("smbc_setOptionUserData", f.setOptionUserData) &&
               l.resolve("smbc_getOptionUserData", f.getOptionUserData) &&
               l.resolve("smbc_getFunctionOpendir", f.getFunctionOpendir) &&
               l.resolve("smbc_getFunctionClosedir", f.getFunctionClosedir) &&
               l.resolve("smbc_getFunctionReaddir", f.getFunctionReaddir) &&
               l.resolve("smbc_getFunctionReaddirPlus2", f.getFunctionReaddirPlus2);
    });
}

} // namespace

// Threads may race to the first call: the language runs a local static's initialiser once while
// the others wait.
const SmbLibrary* SmbLibrary::get() {
    // Kept for the life of the process: contexts made from it live until its end.
    static const std::optional<LoadedLibrary<SmbLibrary>> loaded = load();
    // Points into the static itself, so callers share the table and must not free it.
    return loaded ? &loaded->functions : nullptr;
}

} // namespace platform
