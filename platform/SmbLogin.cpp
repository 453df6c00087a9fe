#include "platform/SmbLogin.h"

#include <utility>

namespace platform {

SmbLogin::SmbLogin(Kind k, std::string u, std::string p, std::string d)
    : kind(k), user(std::move(u)), password(std::move(p)), domain(std::move(d)) {}

SmbLogin::~SmbLogin() { wipeSecret(password); }

void wipeSecret(std::string& secret) {
    // Volatile writes: the compiler may not drop them as dead stores.
    volatile char* bytes = secret.data();
    for (std::size_t i = 0; i < secret.capacity(); ++i) bytes[i] = 0;
}

} // namespace platform
