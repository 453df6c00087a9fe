#include "platform/SecureZero.h"

namespace platform {

void secureZero(void* data, std::size_t size) {
    // Volatile writes: the compiler may not drop them as dead stores.
    volatile auto* bytes = static_cast<volatile unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = 0;
}

void wipeSecret(std::string& secret) { secureZero(secret.data(), secret.capacity()); }

} // namespace platform
