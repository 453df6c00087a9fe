#pragma once
// Thrown while the platform's services are made when the user's setup cannot be used
// (such as a credentials file that others may read). Its message says why and what to
// do, and never holds a secret. The programs show it and end with exit code 2.
#include <stdexcept>

namespace platform {

struct SetupRefused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

} // namespace platform
