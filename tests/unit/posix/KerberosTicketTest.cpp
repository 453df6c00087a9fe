/*
 * Checks which credentials caches make kerberosPrincipal return a name. Each case that names a
 * server has a FILE cache written through the krb5 library, then KRB5CCNAME is pointed at the
 * case's path and the result compared, an empty text standing for no principal. The variable
 * belongs to the whole process, so the cases run one after another and it is removed at the end.
 */
#include "platform/posix/credentials/KerberosTicket.h"

#include "tests/unit/posix/TempFolder.h"

#include <gtest/gtest.h>
#include <krb5/krb5.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// A credentials cache at `path` holding one ticket for alice@LAB.TEST from `server`
// that ends at `end`. Made locally: no KDC is asked.
void makeCache(const std::string& path, const char* server, std::time_t end) {
    krb5_context context = nullptr;
    ASSERT_EQ(krb5_init_context(&context), 0);
    krb5_ccache cache = nullptr;
    krb5_principal client = nullptr;
    krb5_principal service = nullptr;
    ASSERT_EQ(krb5_cc_resolve(context, ("FILE:" + path).c_str(), &cache), 0);
    ASSERT_EQ(krb5_parse_name(context, "alice@LAB.TEST", &client), 0);
    ASSERT_EQ(krb5_parse_name(context, server, &service), 0);
    ASSERT_EQ(krb5_cc_initialize(context, cache, client), 0);
    krb5_creds creds{};
    creds.client = client;
    creds.server = service;
    // The start lies two hours before the end: a ticket ending in 3600 seconds began an hour ago,
    // so it is valid now, and the one that ended 60 seconds ago was valid before.
    creds.times.authtime = static_cast<krb5_timestamp>(end - 7200);
    creds.times.starttime = creds.times.authtime;
    creds.times.endtime = static_cast<krb5_timestamp>(end);
    char ticket[] = "not a real ticket";
    // These bytes are a local array, so the creds must not be handed to a krb5 function that frees
    // their contents; the two principals are released one by one instead.
    creds.ticket.data = ticket;
    creds.ticket.length = sizeof ticket - 1;
    EXPECT_EQ(krb5_cc_store_cred(context, cache, &creds), 0);
    krb5_free_principal(context, service);
    krb5_free_principal(context, client);
    krb5_cc_close(context, cache);
    krb5_free_context(context);
}

} // namespace

TEST(KerberosTicket, OnlyALiveTicketGrantingTicketCounts) {
    const TempFolder folder;
    const std::time_t now = std::time(nullptr);
    const struct {
        const char* name;
        const char* server; // null: no cache at all
        std::time_t end;
        const char* principal;
    } cases[] = {
        {"no cache", nullptr, 0, ""},
        {"a live ticket-granting ticket", "krbtgt/LAB.TEST@LAB.TEST", now + 3600, "alice@LAB.TEST"},
        {"an expired one", "krbtgt/LAB.TEST@LAB.TEST", now - 60, ""},
        {"only a service ticket", "cifs/pc1.lab.test@LAB.TEST", now + 3600, ""},
    };
    // Gives each case a path of its own, cc0 to cc3, so none finds the cache of the case before.
    int n = 0;
    for (const auto& c : cases) {
        const std::string path = (folder.path() / ("cc" + std::to_string(n++))).string();
        if (c.server) makeCache(path, c.server, c.end);
        ::setenv("KRB5CCNAME", ("FILE:" + path).c_str(), 1);
        EXPECT_EQ(platform::kerberosPrincipal().value_or(""), c.principal) << c.name;
    }
    ::unsetenv("KRB5CCNAME");
}
