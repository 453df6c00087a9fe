#include "platform/posix/smb/SmbClientSettings.h"

#include "platform/posix/UniqueFd.h"

#include <sys/mman.h>
#include <unistd.h>

#include <utility>

namespace platform {
namespace {

// A file in memory holding `text`; its path is empty when it cannot be made.
struct SettingsFile {
    explicit SettingsFile(const std::string& text) : file(::memfd_create("varnolet-smb.conf", MFD_CLOEXEC)) {
        if (!file) return;
        for (std::size_t written = 0; written < text.size();) {
            const ssize_t n = ::write(file.get(), text.data() + written, text.size() - written);
            if (n <= 0) return;
            written += static_cast<std::size_t>(n);
        }
        path = "/proc/self/fd/" + std::to_string(file.get());
    }
    UniqueFd file;
    std::string path;
};

} // namespace

std::string smbClientSettings(SmbCredentials credentials) {
    const bool given = credentials == SmbCredentials::Given;
    const char* signing = given ? "required" : "if_required";
    std::string text = "[global]\n";
    for (const auto& [name, value] : {
             std::pair<const char*, const char*>{"client ntlmv2 auth", "yes"},
             {"client lanman auth", "no"},
             {"client plaintext auth", "no"},
             {"client use spnego", "yes"},
             {"client signing", signing},
             {"client ipc signing", signing},
             // libsmbclient's messages may hold what a server sent; none go out.
             {"log level", "0"},
         })
        text += std::string("\t") + name + " = " + value + "\n";
    return text;
}

const char* smbLowestProtocol(SmbCredentials credentials) {
    return credentials == SmbCredentials::Given ? "SMB2_02" : "NT1";
}

const std::string& smbClientSettingsPath(SmbCredentials credentials) {
    // Made once and kept open for the life of the process.
    static const SettingsFile none(smbClientSettings(SmbCredentials::None));
    static const SettingsFile given(smbClientSettings(SmbCredentials::Given));
    return credentials == SmbCredentials::Given ? given.path : none.path;
}

} // namespace platform
