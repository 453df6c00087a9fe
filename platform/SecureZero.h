#pragma once
// Overwrites memory that held a secret (a password, its UTF-16 copy, a hash or key made
// from it, a cipher's state) before the memory is let go, in a way the compiler keeps:
// a plain memset of a buffer about to die is a dead store it may drop.
#include <cstddef>
#include <string>

namespace platform {

void secureZero(void* data, std::size_t size);

// The whole of `secret`'s buffer, its spare capacity included.
void wipeSecret(std::string& secret);

// Every element of a contiguous container (std::vector, std::array) of plain bytes or
// words.
template <typename Container>
void wipeBytes(Container& secret) {
    secureZero(secret.data(), secret.size() * sizeof(*secret.data()));
}

// Wipes what it guards when it goes, on every path out of a scope.
template <typename Container>
class WipedOnExit {
public:
    explicit WipedOnExit(Container& secret) : secret_(secret) {}
    ~WipedOnExit() { wipeBytes(secret_); }
    WipedOnExit(const WipedOnExit&) = delete;
    WipedOnExit& operator=(const WipedOnExit&) = delete;

private:
    Container& secret_;
};

} // namespace platform
