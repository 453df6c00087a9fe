/*
 * Decides which login a host gets by trying the sources in a fixed order, and loads the
 * credentials file that is the first of them. chooseLogin keeps no state between calls and ends in
 * a default-constructed login, so its result is not null.
 */
#include "platform/posix/credentials/UserLogin.h"

#include "platform/posix/credentials/CredentialsFile.h"

#include "platform/CredentialScope.h"

#include <cstdlib>

namespace platform {

std::shared_ptr<const SmbLogin> chooseLogin(const std::optional<std::string>& principal,
                                            const std::shared_ptr<const SmbLogin>& fromFile, Keyring* keyring,
                                            std::string_view host) {
    if (fromFile && fromFile->kind == SmbLogin::Kind::Password && scopeCovers(fromFile->hosts, host)) return fromFile;
    if (keyring && !host.empty()) {
        std::shared_ptr<const SmbLogin> kept = keyring->find(host);
        if (kept && kept->kind == SmbLogin::Kind::Password) return kept;
    }
    if (principal) return std::make_shared<const SmbLogin>(SmbLogin::Kind::Kerberos, *principal, "", "");
    return std::make_shared<const SmbLogin>();
}

std::shared_ptr<const SmbLogin> credentialsFileLogin(const std::optional<std::string>& named) {
    std::string path;
    // A name that is given but empty does not fall back to the variable: the path stays empty and
    // the result is null.
    if (named) {
        path = *named;
    } else if (const char* variable = std::getenv("VARNOLET_AUTH_FILE")) {
        path = variable;
    }
    if (path.empty()) return nullptr;
    return std::make_shared<const SmbLogin>(readCredentialsFile(path));
}

} // namespace platform
