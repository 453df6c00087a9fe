#pragma once
// The desktop keyring's network passwords for SMB, as GNOME Files (gvfs) keeps them: an
// item of the schema org.gnome.keyring.NetworkPassword with the attributes `user`,
// `server` (the host name case-folded, as gvfs writes it), `domain` when there is one
// and `protocol` = `smb`; no `port` unless the user named one, no `object`. gvfs finds
// such an item by `server` and `protocol` alone and takes the least specific match,
// the newest among equals. The rules here say which item serves a host and what an
// item for a host holds; talking to the keyring is the adapter's.
#include "platform/SmbLogin.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

using KeyringAttributes = std::map<std::string, std::string, std::less<>>;

// One item of the schema, as a search of the keyring lists it.
struct NetworkPasswordItem {
    KeyringAttributes attributes;
    std::uint64_t modified = 0; // seconds since the epoch
};

// The `server` value that stands for `host`: its case folded as gvfs folds it. Empty
// when `host` is no computer name a password can be kept for: empty, not UTF-8, or
// holding a wildcard (which a credential's scope would read as a pattern).
std::string networkPasswordServer(std::string_view host);

// The attributes a login for `host` is kept under; empty when the host or the login
// cannot be kept (no user, a value that is not UTF-8).
KeyringAttributes networkPasswordAttributes(std::string_view host, const SmbLogin& login);

// The item's label, as gvfs makes it: user@server.
std::string networkPasswordLabel(const KeyringAttributes& attributes);

// Which of `items` holds the SMB password for `host`: its `server` names that host
// (the name itself, never read as a pattern; case ignored), its `protocol` is `smb`,
// it has a user, and its `port`, if any, is one SMB serves on. Of several, the least
// specific, then the newest. None when no item serves the host.
std::optional<std::size_t> networkPasswordFor(const std::vector<NetworkPasswordItem>& items, std::string_view host);

} // namespace platform
