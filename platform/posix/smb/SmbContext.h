#pragma once
// One libsmbclient context: its connections, credentials and protocol range.
// Guest (anonymous) access, short timeouts, no Kerberos. libsmbclient keeps one
// connection per server and share for the life of the context, or until
// closeConnections. Not thread-safe: one thread at a time.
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
    static std::unique_ptr<SmbContext> create(SmbProtocols protocols, std::uint16_t port = 0);
    ~SmbContext();
    SmbContext(const SmbContext&) = delete;
    SmbContext& operator=(const SmbContext&) = delete;

    // The entries of smb://, smb://WORKGROUP/ or smb://HOST/. Returns 0, or the errno
    // of a failed open. A read that breaks off keeps the entries delivered before.
    int listEntries(const std::string& url, std::vector<SmbEntry>& entries);
    // The names and attributes of a folder's entries in one pass (no stat per
    // entry). Same results as listEntries.
    int listFiles(const std::string& url, std::vector<SmbFileEntry>& entries);
    // Closes every connection of the context (none is in use between two calls).
    void closeConnections();

private:
    SmbContext(const SmbLibrary& smb, SMBCCTX* context) : smb_(smb), context_(context) {}
    const SmbLibrary& smb_;
    SMBCCTX* context_;
};

} // namespace platform
