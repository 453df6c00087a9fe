/*
 * Maps a host name and a login to the attributes and label of a keyring item, and picks from a
 * listing the item that serves a host. Storing and searching both pass the host through
 * networkPasswordServer, so the two sides compare equal whatever the case. Refusal shows as an
 * empty string, an empty map or nullopt, which callers have to test for.
 */
#include "platform/posix/credentials/NetworkPassword.h"

#include <glib.h>

#include <memory>

namespace platform {
namespace {

struct GFree {
    void operator()(gchar* text) const { g_free(text); }
};
using GText = std::unique_ptr<gchar, GFree>;

// With a length given, g_utf8_validate also refuses an embedded NUL, so text that passes can be
// handed on as a C string without being cut short.
bool utf8(std::string_view text) { return g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr); }

// g_utf8_casefold needs valid UTF-8, so callers run utf8() on the text first.
std::string caseFolded(std::string_view text) {
    const GText folded(g_utf8_casefold(text.data(), static_cast<gssize>(text.size())));
    return folded ? std::string(folded.get()) : std::string();
}

const std::string* attribute(const KeyringAttributes& attributes, std::string_view name) {
    const auto found = attributes.find(name);
    return found == attributes.end() ? nullptr : &found->second;
}

// The ports an SMB server answers on; an item for another port is for another service.
bool smbPort(const std::string* port) { return !port || *port == "445" || *port == "139"; }

} // namespace

std::string networkPasswordServer(std::string_view host) {
    if (host.empty() || !utf8(host) || host.find_first_of("*?") != std::string_view::npos) return {};
    return caseFolded(host);
}

KeyringAttributes networkPasswordAttributes(std::string_view host, const SmbLogin& login) {
    std::string server = networkPasswordServer(host);
    if (server.empty() || login.user.empty() || !utf8(login.user) || !utf8(login.domain)) return {};
    KeyringAttributes attributes{{"user", login.user}, {"server", std::move(server)}, {"protocol", "smb"}};
    // An empty domain is left out, not stored as an empty value: networkPasswordFor counts
    // attributes, and one more would make the item rank as more specific.
    if (!login.domain.empty()) attributes.emplace("domain", login.domain);
    return attributes;
}

std::string networkPasswordLabel(const KeyringAttributes& attributes) {
    const std::string* user = attribute(attributes, "user");
    const std::string* server = attribute(attributes, "server");
    if (!server) return "network password";
    std::string label;
    if (user) {
        // An @ in the user name is escaped, so alice@corp on nas gives alice%40corp@nas.
        const GText escaped(g_uri_escape_string(user->c_str(), G_URI_RESERVED_CHARS_ALLOWED_IN_USERINFO, TRUE));
        label = std::string(escaped.get()) + "@";
    }
    return label + *server;
}

std::optional<std::size_t> networkPasswordFor(const std::vector<NetworkPasswordItem>& items, std::string_view host) {
    const std::string server = networkPasswordServer(host);
    if (server.empty()) return std::nullopt;
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const KeyringAttributes& attributes = items[i].attributes;
        const std::string* itemServer = attribute(attributes, "server");
        const std::string* protocol = attribute(attributes, "protocol");
        const std::string* user = attribute(attributes, "user");
        // An item without a user must not be chosen: loginOf reads that attribute with at(), which
        // throws when it is missing.
        if (!itemServer || !protocol || *protocol != "smb" || !user || user->empty()) continue;
        if (!smbPort(attribute(attributes, "port")) || !utf8(*itemServer) || caseFolded(*itemServer) != server)
            continue;
        // Fewer attributes win, then the later change. With 4 attributes held, an item with 3
        // replaces it even if older; among items with 3, one modified at 150 replaces one from
        // 100, and on a full tie the earlier in the list stays.
        if (best) {
            const NetworkPasswordItem& held = items[*best];
            const std::size_t size = attributes.size();
            const std::size_t heldSize = held.attributes.size();
            if (size > heldSize || (size == heldSize && items[i].modified <= held.modified)) continue;
        }
        best = i;
    }
    return best;
}

} // namespace platform
