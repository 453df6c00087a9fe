#pragma once
// libsmbclient, loaded when the network is first used instead of at start-up: it
// brings about a hundred shared libraries with it, whose loading would otherwise
// more than double the time until the window shows.
#include <libsmbclient.h>

namespace platform {

struct SmbLibrary {
    // The library, loaded on the first call; null when it cannot be loaded.
    static const SmbLibrary* get();

    decltype(&smbc_new_context) newContext;
    decltype(&smbc_free_context) freeContext;
    decltype(&smbc_init_context) initContext;
    decltype(&smbc_setOptionUseKerberos) setOptionUseKerberos;
    decltype(&smbc_setOptionFallbackAfterKerberos) setOptionFallbackAfterKerberos;
    decltype(&smbc_setOptionUseCCache) setOptionUseCCache;
    decltype(&smbc_setOptionDebugToStderr) setOptionDebugToStderr;
    decltype(&smbc_setOptionProtocols) setOptionProtocols;
    decltype(&smbc_setConfiguration) setConfiguration;
    decltype(&smbc_setUser) setUser;
    decltype(&smbc_setDebug) setDebug;
    decltype(&smbc_setTimeout) setTimeout;
    decltype(&smbc_setPort) setPort;
    decltype(&smbc_setFunctionAuthDataWithContext) setFunctionAuthDataWithContext;
    decltype(&smbc_setOptionUserData) setOptionUserData;
    decltype(&smbc_getOptionUserData) getOptionUserData;
    decltype(&smbc_getFunctionOpendir) getFunctionOpendir;
    decltype(&smbc_getFunctionClosedir) getFunctionClosedir;
    decltype(&smbc_getFunctionReaddir) getFunctionReaddir;
    decltype(&smbc_getFunctionReaddirPlus2) getFunctionReaddirPlus2;
};

} // namespace platform
