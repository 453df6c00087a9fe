#pragma once
// One libsmbclient context: its connections, login and protocol range, short
// timeouts. A context's login is for one host: the login callback answers with it for
// that host alone, and anonymously for any other libsmbclient asks about (a DFS
// referral's target, a browse master). libsmbclient's own messages stay at level 0, where it prints no
// credentials, whatever an smb.conf says. libsmbclient keeps one
// connection per server and share for the life of the context, or until
// closeConnections. Not thread-safe: one thread at a time.
#include "platform/SmbLogin.h"
#include "platform/posix/smb/SmbEntry.h"

#include <libsmbclient.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct SmbLibrary;

enum class SmbProtocols {
    // Browse lists (workgroups, a workgroup's servers) are served over SMB1 only.
    Smb1Only,
    // Shares and files: whatever the server offers best.
    Any,
};

class SmbContext {
public:
    // Null when libsmbclient cannot set up a context. `port` 0 lets libsmbclient
    // choose (445, or 139 first for a server's share list); another port is used alone.
    // `login` null: anonymous; otherwise it is for `host` (as the URLs name it) only.
    static std::unique_ptr<SmbContext> create(SmbProtocols protocols, std::uint16_t port = 0,
                                              std::shared_ptr<const SmbLogin> login = nullptr, std::string host = "");
    ~SmbContext();
    SmbContext(const SmbContext&) = delete;
    SmbContext& operator=(const SmbContext&) = delete;

    // The entries of smb://, smb://WORKGROUP/ or smb://HOST/. Returns 0, or the errno
    // of a failed open. A read that breaks off keeps the entries delivered before.
    int listEntries(const std::string& url, std::vector<SmbEntry>& entries);
    // The names and attributes of a folder's entries in one pass (no stat per
    // entry). Same results as listEntries. Nothing can be handed over before the
    // whole folder is in: libsmbclient's opendir asks for every part of the listing
    // and closes the folder before it returns.
    int listFiles(const std::string& url, std::vector<SmbFileEntry>& entries);
    // Closes every connection of the context (none is in use between two calls).
    void closeConnections();

private:
    SmbContext(const SmbLibrary& smb, SMBCCTX* context, SmbProtocols protocols, std::uint16_t port,
               std::shared_ptr<const SmbLogin> login, std::string host)
        : smb_(smb), context_(context), protocols_(protocols), port_(port), login_(std::move(login)),
          host_(std::move(host)) {}
    // Opens a directory of this context with its own protocol range.
    SMBCFILE* open(const std::string& url);
    // Hands libsmbclient the login when a server asks for one.
    static void authenticate(SMBCCTX* context, const char* server, const char* share, char* workgroup,
                             int workgroupSize, char* user, int userSize, char* password, int passwordSize);

    const SmbLibrary& smb_;
    SMBCCTX* context_;
    SmbProtocols protocols_;
    std::uint16_t port_;
    std::shared_ptr<const SmbLogin> login_;
    std::string host_;
};

} // namespace platform
