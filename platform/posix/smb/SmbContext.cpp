#include "platform/posix/smb/SmbContext.h"

#include "platform/posix/smb/SmbClientSettings.h"
#include "platform/posix/smb/SmbLibrary.h"

#include "platform/WildcardListing.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace platform {
namespace {

// Per request once connected; the connect itself is bounded by the answer probe.
// A LAN server answers in milliseconds; two seconds leave room for a slow and lossy
// link, where a lost segment is sent again within a second or so.
constexpr int kTimeoutMs = 2000;

// `text` into libsmbclient's buffer of `size` bytes; a text that does not fit is left
// out (empty) rather than cut, since a cut name or password is someone else's.
void fill(char* buffer, int size, const std::string& text) {
    if (size <= 0) return;
    const bool fits = text.size() < static_cast<std::size_t>(size);
    const std::size_t length = fits ? text.size() : 0;
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}

// A time as FILETIME ticks (100 ns since 1601-01-01 UTC); 0 for none or before 1601.
std::uint64_t fileTime(const timespec& time) {
    constexpr std::int64_t kSecondsFrom1601To1970 = 11'644'473'600;
    constexpr std::int64_t kTicksPerSecond = 10'000'000;
    if (time.tv_sec == 0 && time.tv_nsec == 0) return 0;
    const std::int64_t seconds = static_cast<std::int64_t>(time.tv_sec) + kSecondsFrom1601To1970;
    if (seconds < 0) return 0;
    return static_cast<std::uint64_t>(seconds) * kTicksPerSecond + static_cast<std::uint64_t>(time.tv_nsec / 100);
}

// libsmbclient keeps its settings and the protocol range for the whole process,
// whatever context sets them: what one context sets applies to every connection made
// after it. So each context loads its own settings again before it connects.
bool applySettings(const SmbLibrary& smb, SMBCCTX* context, SmbProtocols protocols, SmbCredentials credentials) {
    const std::string& settings = smbClientSettingsPath(credentials);
    if (settings.empty() || smb.setConfiguration(context, settings.c_str()) != 0) return false;
    return protocols == SmbProtocols::Smb1Only
               ? smb.setOptionProtocols(context, "NT1", "NT1")
               : smb.setOptionProtocols(context, smbLowestProtocol(credentials), "SMB3");
}

SmbCredentials credentialKindOf(const std::shared_ptr<const SmbLogin>& login) {
    return login && login->kind != SmbLogin::Kind::Anonymous ? SmbCredentials::Given : SmbCredentials::None;
}

// An open directory of a context; closing it is part of its end.
class OpenDirectory {
public:
    OpenDirectory(const SmbLibrary& smb, SMBCCTX* context, SMBCFILE* dir) : smb_(smb), context_(context), dir_(dir) {}
    ~OpenDirectory() {
        if (dir_) smb_.getFunctionClosedir(context_)(context_, dir_);
    }
    OpenDirectory(const OpenDirectory&) = delete;
    OpenDirectory& operator=(const OpenDirectory&) = delete;
    SMBCFILE* get() const { return dir_; }

private:
    const SmbLibrary& smb_;
    SMBCCTX* context_;
    SMBCFILE* dir_;
};

} // namespace

void SmbContext::authenticate(SMBCCTX* context, const char* server, const char*, char* workgroup,
                              int workgroupSize, char* user, int userSize, char* password, int passwordSize) {
    const SmbLibrary* smb = SmbLibrary::get();
    const auto* self = smb ? static_cast<const SmbContext*>(smb->getOptionUserData(context)) : nullptr;
    const SmbLogin anonymous;
    const bool forThisHost = self && self->login_ && server && self->host_ == server;
    const SmbLogin& login = forThisHost ? *self->login_ : anonymous;
    fill(user, userSize, login.user);
    fill(password, passwordSize, login.password);
    // An empty domain leaves libsmbclient's own workgroup in place.
    if (!login.domain.empty()) fill(workgroup, workgroupSize, login.domain);
}

namespace {

// A context with our settings, or null when libsmbclient cannot set one up.
SMBCCTX* setUpContext(const SmbLibrary& smb, SmbProtocols protocols, std::uint16_t port,
                      const std::shared_ptr<const SmbLogin>& login, smbc_get_auth_data_with_context_fn authenticate) {
    const bool kerberos = login && login->kind == SmbLogin::Kind::Kerberos;
    SMBCCTX* context = smb.newContext();
    if (!context) return nullptr;
    // Kerberos only with a ticket: without one it would look for a KDC on the network.
    smb.setOptionUseKerberos(context, kerberos ? 1 : 0);
    // A ticket that does not serve is not followed by an NTLM logon: the password the
    // callback knows is for hosts in its scope, and a ticket is for any host.
    smb.setOptionFallbackAfterKerberos(context, 0);
    smb.setOptionUseCCache(context, kerberos ? 1 : 0);
    smb.setUser(context, "");
    smb.setFunctionAuthDataWithContext(context, authenticate);
    smb.setTimeout(context, kTimeoutMs);
    smb.setPort(context, port);
    // The library's own messages must never mix with a program's results on stdout.
    smb.setOptionDebugToStderr(context, 1);
    smb.setDebug(context, 0);
    if (!smb.initContext(context) || !applySettings(smb, context, protocols, credentialKindOf(login))) {
        smb.freeContext(context, 1);
        return nullptr;
    }
    return context;
}

} // namespace

std::unique_ptr<SmbContext> SmbContext::create(SmbProtocols protocols, std::uint16_t port,
                                               std::shared_ptr<const SmbLogin> login, std::string host) {
    const SmbLibrary* library = SmbLibrary::get();
    if (!library) return nullptr;
    SMBCCTX* context = setUpContext(*library, protocols, port, login, authenticate);
    if (!context) return nullptr;
    std::unique_ptr<SmbContext> made(new SmbContext(*library, context, protocols, port, std::move(login), std::move(host)));
    library->setOptionUserData(context, made.get());
    return made;
}

SmbContext::~SmbContext() { smb_.freeContext(context_, 1); }

void SmbContext::closeConnections() {
    // Freeing a context closes its connections within libsmbclient's own bookkeeping;
    // its purge call does not, and complains on stderr. A context that cannot be made
    // again keeps the old one, connections and all.
    SMBCCTX* fresh = setUpContext(smb_, protocols_, port_, login_, authenticate);
    if (!fresh) return;
    smb_.freeContext(context_, 1);
    context_ = fresh;
    smb_.setOptionUserData(context_, this);
}

SMBCFILE* SmbContext::open(const std::string& url) {
    if (!applySettings(smb_, context_, protocols_, credentialKindOf(login_))) {
        errno = EINVAL;
        return nullptr;
    }
    return smb_.getFunctionOpendir(context_)(context_, url.c_str());
}

int SmbContext::listEntries(const std::string& url, std::vector<SmbEntry>& entries) {
    const OpenDirectory dir(smb_, context_, open(url));
    if (!dir.get()) return errno ? errno : EIO;
    const smbc_readdir_fn readdir = smb_.getFunctionReaddir(context_);
    while (const smbc_dirent* entry = readdir(context_, dir.get()))
        entries.push_back({entry->smbc_type, entry->name, entry->comment ? entry->comment : ""});
    return 0;
}

int SmbContext::listFiles(const std::string& url, std::vector<SmbFileEntry>& entries) {
    const OpenDirectory dir(smb_, context_, open(url));
    if (!dir.get()) return errno ? errno : EIO;
    const smbc_readdirplus2_fn readdirplus2 = smb_.getFunctionReaddirPlus2(context_);
    struct stat status {};
    while (const libsmb_file_info* info = readdirplus2(context_, dir.get(), &status)) {
        if (!info->name) continue;
        std::uint32_t attributes = info->attrs;
        if (S_ISDIR(status.st_mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
        entries.push_back({info->name, attributes, info->size, fileTime(info->mtime_ts)});
    }
    return 0;
}

} // namespace platform
