/*
 * Checks which stored password item is picked for a host and which attributes a login is stored
 * under. The first test gives lists of items to networkPasswordFor and expects the index of the
 * chosen one, or nothing. The second expects networkPasswordAttributes to give a full set of
 * attributes or, for a host or user that cannot be stored, an empty one. It ends by feeding such a
 * set back to the lookup, which ties the two functions together.
 */
#include "platform/posix/credentials/NetworkPassword.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using platform::KeyringAttributes;
using platform::NetworkPasswordItem;
using platform::SmbLogin;

namespace {

// An item as GNOME Files writes it for smb://winpc/ once the user ticked "remember".
NetworkPasswordItem gvfsItem(const std::string& server, const std::string& user, std::uint64_t modified = 100) {
    return {{{"xdg:schema", "org.gnome.keyring.NetworkPassword"},
             {"user", user},
             {"server", server},
             {"domain", "WORKGROUP"},
             {"protocol", "smb"}},
            modified};
}

// Works on its own copy, so one base item can serve many cases. A null value removes the
// attribute, while an empty text leaves it present but empty; the "no user" case tries both.
NetworkPasswordItem with(NetworkPasswordItem item, const std::string& name, const std::optional<std::string>& value) {
    if (value) {
        item.attributes[name] = *value;
    } else {
        item.attributes.erase(name);
    }
    return item;
}

} // namespace

TEST(NetworkPassword, AHostGetsTheItemThatNamesItAndNoOther) {
    const NetworkPasswordItem winpc = gvfsItem("winpc", "bob");
    const std::optional<std::size_t> none;
    const struct {
        const char* what;
        std::vector<NetworkPasswordItem> items;
        const char* host;
        // An index into items, where 0 is a real choice and differs from none. With "object" set
        // to DOCS, item 0 is newer (200 against 100) but narrower, so item 1 is chosen; between
        // items that differ only in user and age, 300 beats 100.
        std::optional<std::size_t> chosen;
    } cases[] = {
        {"as written by gvfs", {winpc}, "WINPC", 0},
        {"case ignored", {gvfsItem("WinPC", "bob")}, "winpc", 0},
        {"case ignored beyond ASCII", {gvfsItem("пк-1", "bob")}, "ПК-1", 0},
        {"another host", {winpc}, "WINPC2", none},
        {"a prefix of the name", {winpc}, "WIN", none},
        {"a server named by a pattern is the pattern's own", {gvfsItem("*", "bob"), gvfsItem("win?c", "bob")},
         "WINPC", none},
        {"a host named by a pattern gets nothing", {gvfsItem("*", "bob")}, "*", none},
        {"nameless host", {gvfsItem("", "bob")}, "", none},
        {"another protocol", {with(winpc, "protocol", "sftp")}, "WINPC", none},
        {"no protocol", {with(winpc, "protocol", std::nullopt)}, "WINPC", none},
        {"no user", {with(winpc, "user", std::nullopt), with(winpc, "user", "")}, "WINPC", none},
        {"another service's port", {with(winpc, "port", "8445")}, "WINPC", none},
        {"SMB's own port", {with(winpc, "port", "445")}, "WINPC", 0},
        {"the least specific first", {with(gvfsItem("winpc", "share", 200), "object", "DOCS"), winpc}, "WINPC", 1},
        {"the newest of equals", {gvfsItem("winpc", "old", 100), gvfsItem("winpc", "new", 300)}, "WINPC", 1},
        {"others passed by", {gvfsItem("rogue", "bob", 900), winpc}, "WINPC", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::networkPasswordFor(c.items, c.host), c.chosen) << c.what;
    }
}

TEST(NetworkPassword, AKeptLoginHasTheAttributesGvfsLooksFor) {
    const SmbLogin login(SmbLogin::Kind::Password, "bob", "secret", "WINPC");
    // With an empty domain the attribute is left out, not stored as an empty text.
    const SmbLogin noDomain(SmbLogin::Kind::Password, "bob", "secret", "");
    const SmbLogin noUser(SmbLogin::Kind::Password, "", "secret", "WINPC");
    // The byte 0xFF cannot occur in UTF-8, so this user name is not valid text and no attributes
    // are expected for it.
    const SmbLogin badUser(SmbLogin::Kind::Password, "b\xff", "secret", "WINPC");
    const struct {
        const char* host;
        const SmbLogin& login;
        // The server is expected in lower case, beyond ASCII too: ПК-1 becomes пк-1. The domain
        // keeps its case.
        KeyringAttributes attributes;
    } cases[] = {
        {"WINPC", login, {{"user", "bob"}, {"server", "winpc"}, {"domain", "WINPC"}, {"protocol", "smb"}}},
        {"ПК-1", noDomain, {{"user", "bob"}, {"server", "пк-1"}, {"protocol", "smb"}}},
        {"WIN*", login, {}},
        {"", login, {}},
        {"WIN\xff", login, {}},
        {"WINPC", noUser, {}},
        {"WINPC", badUser, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::networkPasswordAttributes(c.host, c.login), c.attributes) << c.host;
    }
    // What is kept is found again for the host it was kept for.
    const std::vector<NetworkPasswordItem> kept{{platform::networkPasswordAttributes("WINPC", login), 1}};
    // The set holds "winpc" while the question is "WINPC", so this also needs the comparison to
    // ignore case.
    EXPECT_EQ(platform::networkPasswordFor(kept, "WINPC"), 0U);
}
