/*
 * Names the user of the default Kerberos credential cache, provided the cache holds a
 * ticket-granting ticket that has not expired. kerberosPrincipal opens the context, the cache and
 * its principal in turn and gives each to an owner before the next call can fail. Any failing step
 * gives nullopt, the same answer as having no ticket.
 */
#include "platform/posix/credentials/KerberosTicket.h"

#include <krb5/krb5.h>

#include <ctime>
#include <memory>
#include <string_view>

namespace platform {
namespace {

struct FreeContext {
    void operator()(krb5_context context) const { krb5_free_context(context); }
};
using Context = std::unique_ptr<std::remove_pointer_t<krb5_context>, FreeContext>;

class Cache {
public:
    Cache(krb5_context context, krb5_ccache cache) : context_(context), cache_(cache) {}
    ~Cache() { krb5_cc_close(context_, cache_); }
    Cache(const Cache&) = delete;
    Cache& operator=(const Cache&) = delete;
    krb5_ccache get() const { return cache_; }

private:
    krb5_context context_;
    krb5_ccache cache_;
};

class Principal {
public:
    Principal(krb5_context context, krb5_principal principal) : context_(context), principal_(principal) {}
    ~Principal() { krb5_free_principal(context_, principal_); }
    Principal(const Principal&) = delete;
    Principal& operator=(const Principal&) = delete;
    krb5_principal get() const { return principal_; }

private:
    krb5_context context_;
    krb5_principal principal_;
};

// krbtgt/REALM@REALM: the ticket that gets the others.
bool isTicketGrantingTicket(krb5_context context, krb5_const_principal server) {
    // Caches also keep settings as entries under special principals; these are no tickets. A
    // ticket-granting ticket's name has two parts, krbtgt and the realm.
    if (krb5_is_config_principal(context, server) || server->length != 2) return false;
    // krb5 data carries its length and need not end in NUL, so the view is built from both.
    return std::string_view(server->data[0].data, server->data[0].length) == "krbtgt";
}

bool holdsLiveTicket(krb5_context context, krb5_ccache cache) {
    krb5_cc_cursor cursor = nullptr;
    if (krb5_cc_start_seq_get(context, cache, &cursor) != 0) return false;
    const std::time_t now = std::time(nullptr);
    bool live = false;
    krb5_creds creds{};
    while (!live && krb5_cc_next_cred(context, cache, &cursor, &creds) == 0) {
        // A ticket that ends this very second counts as expired.
        live = isTicketGrantingTicket(context, creds.server) && creds.times.endtime > now;
        // Each entry read owns memory, the matching one included, so it is freed before the loop
        // tests live.
        krb5_free_cred_contents(context, &creds);
    }
    krb5_cc_end_seq_get(context, cache, &cursor);
    return live;
}

} // namespace

std::optional<std::string> kerberosPrincipal() {
    krb5_context raw = nullptr;
    if (krb5_init_context(&raw) != 0) return std::nullopt;
    // Declared before the cache and the principal, so it is destroyed after them; both need the
    // context to be released.
    const Context context(raw);
    krb5_ccache rawCache = nullptr;
    if (krb5_cc_default(raw, &rawCache) != 0) return std::nullopt;
    const Cache cache(raw, rawCache);
    krb5_principal rawPrincipal = nullptr;
    if (krb5_cc_get_principal(raw, cache.get(), &rawPrincipal) != 0) return std::nullopt;
    const Principal principal(raw, rawPrincipal);
    if (!holdsLiveTicket(raw, cache.get())) return std::nullopt;
    char* name = nullptr;
    if (krb5_unparse_name(raw, principal.get(), &name) != 0) return std::nullopt;
    // Copied first, because the library's string is freed on the next line.
    std::string text = name;
    krb5_free_unparsed_name(raw, name);
    return text;
}

} // namespace platform
