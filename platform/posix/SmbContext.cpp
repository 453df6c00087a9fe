/*
 * Wraps one libsmbclient context that logs in anonymously and lists what a URL holds. create sets
 * the options, initialises the context and hands it over only once every checked step has worked;
 * the destructor frees it. Both listings open the URL through OpenDirectory, append to the
 * caller's vector and return 0, or an errno value when the open fails.
 */
#include "platform/posix/SmbContext.h"

#include "platform/WildcardListing.h"

#include <sys/stat.h>

#include <cerrno>

namespace platform {
namespace {

// Per request once connected; the connect itself is bounded by the port probe.
constexpr int kTimeoutMs = 5000;

// Anonymous login: an empty user name and password.
void anonymous(SMBCCTX*, const char*, const char*, char*, int, char* user, int userSize, char* password,
               int passwordSize) {
    // An empty string still needs one byte for its terminator, so a buffer of size 0 is left
    // untouched.
    if (userSize > 0) user[0] = '\0';
    if (passwordSize > 0) password[0] = '\0';
}

// An open directory of a context; closing it is part of its end.
class OpenDirectory {
public:
    OpenDirectory(SMBCCTX* context, const std::string& url)
        : context_(context), dir_(smbc_getFunctionOpendir(context)(context, url.c_str())) {}
    ~OpenDirectory() {
        if (dir_) smbc_getFunctionClosedir(context_)(context_, dir_);
    }
    // A copy would close the same directory twice.
    OpenDirectory(const OpenDirectory&) = delete;
    OpenDirectory& operator=(const OpenDirectory&) = delete;
    SMBCFILE* get() const { return dir_; }

private:
    SMBCCTX* context_;
    SMBCFILE* dir_;
};

} // namespace

std::unique_ptr<SmbContext> SmbContext::create(SmbProtocols protocols) {
    SMBCCTX* context = smbc_new_context();
    if (!context) return nullptr;
    smbc_setOptionUseKerberos(context, 0);
    smbc_setOptionFallbackAfterKerberos(context, 1);
    smbc_setOptionUseCCache(context, 0);
    smbc_setUser(context, "");
    smbc_setFunctionAuthDataWithContext(context, anonymous);
    smbc_setTimeout(context, kTimeoutMs);
    // The library's own messages must never mix with a program's results on stdout.
    smbc_setOptionDebugToStderr(context, 1);
    smbc_setDebug(context, 0);
    if (!smbc_init_context(context)) {
        smbc_free_context(context, 1);
        return nullptr;
    }
    // NT1 as both lowest and highest protocol leaves the context nothing but SMB1 to negotiate.
    if (protocols == SmbProtocols::Smb1Only && !smbc_setOptionProtocols(context, "NT1", "NT1")) {
        smbc_free_context(context, 1);
        return nullptr;
    }
    return std::unique_ptr<SmbContext>(new SmbContext(context));
}

SmbContext::~SmbContext() { smbc_free_context(context_, 1); }

int SmbContext::listEntries(const std::string& url, std::vector<SmbEntry>& entries) {
    const OpenDirectory dir(context_, url);
    // Callers read 0 as success, so a failed open that left errno at 0 is reported as EIO.
    if (!dir.get()) return errno ? errno : EIO;
    const smbc_readdir_fn readdir = smbc_getFunctionReaddir(context_);
    while (const smbc_dirent* entry = readdir(context_, dir.get()))
        entries.push_back({entry->smbc_type, entry->name, entry->comment ? entry->comment : ""});
    return 0;
}

int SmbContext::listFiles(const std::string& url, std::vector<SmbFileEntry>& entries) {
    const OpenDirectory dir(context_, url);
    if (!dir.get()) return errno ? errno : EIO;
    const smbc_readdirplus2_fn readdirplus2 = smbc_getFunctionReaddirPlus2(context_);
    struct stat status {};
    while (const libsmb_file_info* info = readdirplus2(context_, dir.get(), &status)) {
        if (!info->name) continue;
        std::uint32_t attributes = info->attrs;
        // A directory is marked as one if either source says so: the mode in status or the
        // attributes sent with the entry.
        if (S_ISDIR(status.st_mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
        entries.push_back({info->name, attributes});
    }
    return 0;
}

} // namespace platform
