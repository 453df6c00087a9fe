#include "platform/posix/credentials/UserLogin.h"

#include "platform/posix/credentials/CredentialsFile.h"

#include <cstdlib>

namespace platform {

std::shared_ptr<const SmbLogin> chooseLogin(const std::optional<std::string>& principal,
                                            const std::shared_ptr<const SmbLogin>& fromFile) {
    if (principal) return std::make_shared<const SmbLogin>(SmbLogin::Kind::Kerberos, *principal, "", "");
    if (fromFile) return fromFile;
    return std::make_shared<const SmbLogin>();
}

std::shared_ptr<const SmbLogin> credentialsFileLogin(const std::optional<std::string>& named) {
    std::string path;
    if (named) {
        path = *named;
    } else if (const char* variable = std::getenv("VARNOLET_AUTH_FILE")) {
        path = variable;
    }
    if (path.empty()) return nullptr;
    return std::make_shared<const SmbLogin>(readCredentialsFile(path));
}

} // namespace platform
