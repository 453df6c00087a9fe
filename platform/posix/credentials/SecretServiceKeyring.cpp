#include "platform/posix/credentials/SecretServiceKeyring.h"

#include "platform/posix/credentials/NetworkPassword.h"

#include <libsecret/secret.h>

#include <sys/stat.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// A keyring that missed its bound is left alone this long: a scan that meets a hung
// keyring waits for it once, not at every host.
constexpr std::chrono::seconds kRestAfterSilence{60};
// The keyring's list of SMB items serves this long: a scan asks about each host several
// times (its lookup, the look-ahead, the visit) and about most hosts in vain. An item
// that another program keeps meanwhile counts from the next listing.
constexpr std::chrono::seconds kListingLife{5};

struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, ObjectUnref>;
struct ContextUnref {
    void operator()(GMainContext* context) const { g_main_context_unref(context); }
};
struct SourceDestroy {
    void operator()(GSource* source) const {
        g_source_destroy(source);
        g_source_unref(source);
    }
};
struct TableUnref {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
struct ValueUnref {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};
struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using Error = std::unique_ptr<GError, ErrorFree>;

// Runs what is due on `context` without waiting: D-Bus proxies that went away let go of
// their signal subscriptions there. Bounded, should a stream of signals keep coming.
void settle(GMainContext* context) {
    for (int i = 0; i < 64 && g_main_context_iteration(context, FALSE); ++i) {
    }
}

// Whether the session bus can be found without GLib starting one: with no address it
// would launch a bus daemon of its own.
bool sessionBusNamed() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address) return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return false;
    struct stat status {};
    return ::stat((std::string(runtime) + "/bus").c_str(), &status) == 0 && S_ISSOCK(status.st_mode);
}

KeyringAttributes attributesOf(SecretItem* item) {
    KeyringAttributes attributes;
    const std::unique_ptr<GHashTable, TableUnref> table(secret_item_get_attributes(item));
    if (!table) return attributes;
    GHashTableIter it;
    gpointer name = nullptr;
    gpointer value = nullptr;
    g_hash_table_iter_init(&it, table.get());
    while (g_hash_table_iter_next(&it, &name, &value))
        attributes.emplace(static_cast<const char*>(name), static_cast<const char*>(value));
    return attributes;
}

// A table over `attributes`' own strings, which must outlive it.
std::unique_ptr<GHashTable, TableUnref> tableOf(const KeyringAttributes& attributes) {
    std::unique_ptr<GHashTable, TableUnref> table(g_hash_table_new(g_str_hash, g_str_equal));
    for (const auto& [name, value] : attributes)
        g_hash_table_insert(table.get(), const_cast<char*>(name.c_str()), const_cast<char*>(value.c_str()));
    return table;
}

// One conversation with the keyring (a find or a remember): its calls run one after the
// other on the connection's context and are cancelled together when the bound passes.
class Exchange {
public:
    using Start = std::function<void(GCancellable*, GAsyncReadyCallback, gpointer)>;

    Exchange(GMainContext* context, std::chrono::milliseconds bound)
        : context_(context), cancellable_(g_cancellable_new()),
          timer_(g_timeout_source_new(static_cast<guint>(bound.count()))) {
        g_main_context_push_thread_default(context_);
        g_source_set_callback(timer_.get(), &Exchange::expire, this, nullptr);
        g_source_attach(timer_.get(), context_);
    }
    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;
    ~Exchange() {
        timer_.reset();
        settle(context_);
        g_main_context_pop_thread_default(context_);
    }

    bool expired() const { return expired_; }

    // Starts a call and runs the context until it has ended: a cancelled call ends too,
    // at once.
    GObjectPtr<GAsyncResult> run(const Start& start) {
        GAsyncResult* result = nullptr;
        start(cancellable_.get(), &Exchange::done, &result);
        while (!result) g_main_context_iteration(context_, TRUE);
        return GObjectPtr<GAsyncResult>(result);
    }

private:
    static void done(GObject* /*source*/, GAsyncResult* result, gpointer data) {
        *static_cast<GAsyncResult**>(data) = G_ASYNC_RESULT(g_object_ref(result));
    }
    static gboolean expire(gpointer data) {
        auto* self = static_cast<Exchange*>(data);
        self->expired_ = true;
        g_cancellable_cancel(self->cancellable_.get());
        return G_SOURCE_REMOVE;
    }

    GMainContext* context_;
    GObjectPtr<GCancellable> cancellable_;
    std::unique_ptr<GSource, SourceDestroy> timer_;
    bool expired_ = false;
};

} // namespace

struct SecretServiceKeyring::Connection {
    explicit Connection(std::chrono::milliseconds b) : bound(b) {}
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() {
        g_main_context_push_thread_default(context.get());
        forget();
        settle(context.get());
        g_main_context_pop_thread_default(context.get());
    }
    // The service, opened on first use; null when none answers.
    SecretService* open(Exchange& exchange) {
        if (service) return service.get();
        GObjectPtr<GAsyncResult> opened =
            exchange.run([](GCancellable* cancel, GAsyncReadyCallback done, gpointer data) {
                secret_service_open(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_NONE, cancel, done, data);
            });
        GError* failure = nullptr;
        service.reset(secret_service_open_finish(opened.get(), &failure));
        const Error error(failure);
        return service.get();
    }
    // Lists the keyring's unlocked SMB items; false when the keyring did not answer.
    bool list(Exchange& exchange) {
        const KeyringAttributes smb{{"protocol", "smb"}};
        const std::unique_ptr<GHashTable, TableUnref> query = tableOf(smb);
        GObjectPtr<GAsyncResult> searched =
            exchange.run([&](GCancellable* cancel, GAsyncReadyCallback done, gpointer data) {
                secret_service_search(service.get(), SECRET_SCHEMA_COMPAT_NETWORK, query.get(), SECRET_SEARCH_ALL,
                                      cancel, done, data);
            });
        GError* failure = nullptr;
        GList* found = secret_service_search_finish(service.get(), searched.get(), &failure);
        const Error error(failure);
        forgetListing();
        for (GList* link = found; link; link = link->next) items.emplace_back(static_cast<SecretItem*>(link->data));
        g_list_free(found);
        if (error) return false;
        // A locked item's secret would need the user to unlock the keyring.
        std::erase_if(items, [](const GObjectPtr<SecretItem>& item) { return secret_item_get_locked(item.get()); });
        listed.reserve(items.size());
        for (const GObjectPtr<SecretItem>& item : items)
            listed.push_back({attributesOf(item.get()), secret_item_get_modified(item.get())});
        listedAt = Clock::now();
        return true;
    }
    // Drops the service and its listing: the keyring is looked for afresh next time.
    void forget() {
        forgetListing();
        service.reset();
    }
    void forgetListing() {
        items.clear();
        listed.clear();
        listedAt.reset();
    }
    bool ready() const { return Clock::now() >= restUntil && sessionBusNamed(); }
    bool listingFresh() const { return listedAt && Clock::now() - *listedAt < kListingLife; }

    std::chrono::milliseconds bound;
    // The keyring's calls run on a main context of their own: the window's event loop
    // does not run while the scan waits for the keyring.
    std::unique_ptr<GMainContext, ContextUnref> context{g_main_context_new()};
    GObjectPtr<SecretService> service;
    Clock::time_point restUntil{};
    // The unlocked SMB items as last listed, and what each says (no secret).
    std::vector<GObjectPtr<SecretItem>> items;
    std::vector<NetworkPasswordItem> listed;
    std::optional<Clock::time_point> listedAt;
};

SecretServiceKeyring::SecretServiceKeyring(std::chrono::milliseconds bound)
    : connection_(std::make_unique<Connection>(bound)) {}

SecretServiceKeyring::~SecretServiceKeyring() = default;

namespace {

// The login that `item` (whose attributes are `attributes`) holds for `host`.
std::shared_ptr<const SmbLogin> loginOf(SecretItem* item, const KeyringAttributes& attributes, std::string_view host,
                                        Exchange& exchange) {
    GObjectPtr<GAsyncResult> loaded = exchange.run([&](GCancellable* cancel, GAsyncReadyCallback done, gpointer data) {
        secret_item_load_secret(item, cancel, done, data);
    });
    GError* failure = nullptr;
    const bool load = secret_item_load_secret_finish(item, loaded.get(), &failure) != FALSE;
    const Error error(failure);
    if (!load) return nullptr;
    const std::unique_ptr<SecretValue, ValueUnref> value(secret_item_get_secret(item));
    if (!value) return nullptr;
    gsize length = 0;
    const gchar* secret = secret_value_get(value.get(), &length);
    auto login = std::make_shared<SmbLogin>();
    login->kind = SmbLogin::Kind::Password;
    login->user = attributes.at("user");
    if (const auto domain = attributes.find("domain"); domain != attributes.end()) login->domain = domain->second;
    // Straight into the login, which wipes it: no other copy.
    login->password.assign(secret, length);
    login->hosts = {std::string(host)};
    return login;
}

} // namespace

std::shared_ptr<const SmbLogin> SecretServiceKeyring::find(std::string_view host) {
    Connection& c = *connection_;
    if (networkPasswordServer(host).empty() || !c.ready()) return nullptr;
    Exchange exchange(c.context.get(), c.bound);
    std::shared_ptr<const SmbLogin> login;
    if (!c.listingFresh() && (!c.open(exchange) || !c.list(exchange))) {
        // A keyring that went away (or was never there) is looked for afresh next time.
        c.forget();
    } else if (const std::optional<std::size_t> chosen = networkPasswordFor(c.listed, host)) {
        login = loginOf(c.items[*chosen].get(), c.listed[*chosen].attributes, host, exchange);
        // The item may have gone, or its keyring been locked, since it was listed.
        if (!login) c.forget();
    }
    if (exchange.expired()) c.restUntil = Clock::now() + kRestAfterSilence;
    return login;
}

bool SecretServiceKeyring::remember(std::string_view host, const SmbLogin& login) {
    Connection& c = *connection_;
    if (login.kind != SmbLogin::Kind::Password) return false;
    const KeyringAttributes attributes = networkPasswordAttributes(host, login);
    if (attributes.empty() || !c.ready()) return false;
    Exchange exchange(c.context.get(), c.bound);
    bool stored = false;
    if (SecretService* service = c.open(exchange)) {
        const std::unique_ptr<GHashTable, TableUnref> table = tableOf(attributes);
        const std::string label = networkPasswordLabel(attributes);
        // The value's copy lives in the library's locked memory, which it wipes.
        const std::unique_ptr<SecretValue, ValueUnref> value(
            secret_value_new(login.password.data(), static_cast<gssize>(login.password.size()), "text/plain"));
        GObjectPtr<GAsyncResult> done = exchange.run([&](GCancellable* cancel, GAsyncReadyCallback ended, gpointer data) {
            secret_service_store(service, SECRET_SCHEMA_COMPAT_NETWORK, table.get(), SECRET_COLLECTION_DEFAULT,
                                 label.c_str(), value.get(), cancel, ended, data);
        });
        GError* failure = nullptr;
        stored = secret_service_store_finish(service, done.get(), &failure) != FALSE;
        const Error error(failure);
        if (stored) {
            c.forgetListing();
        } else {
            c.forget();
        }
    }
    if (exchange.expired()) c.restUntil = Clock::now() + kRestAfterSilence;
    return stored;
}

} // namespace platform
