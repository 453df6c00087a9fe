#pragma once
// What can go wrong when listing folders over our own SMB2 client, in the few kinds a
// caller acts on, and a value-or-failure result.
#include <utility>
#include <variant>

namespace platform::smb2 {

enum class Failure {
    NoAnswer,      // nothing arrived before the deadline
    Refused,       // the connection was refused, reset or closed by the server
    AccessDenied,  // the account may not open the share or folder
    LogonFailure,  // the server did not accept the account or password
    BadShareName,  // no such share on the server
    NotFound,      // no such folder (or not a folder)
    FallBack,      // the server needs something this client does not speak: use libsmbclient
    ProtocolError, // a malformed, oversized, unsigned or wrongly signed answer, or an unexpected status
};

// A short English description for reports and test output.
const char* describe(Failure failure);

template <typename T>
class Outcome {
public:
    Outcome(T value) : value_(std::move(value)) {}        // NOLINT(google-explicit-constructor)
    Outcome(Failure failure) : value_(failure) {}         // NOLINT(google-explicit-constructor)

    bool ok() const { return std::holds_alternative<T>(value_); }
    T& value() { return std::get<T>(value_); }
    const T& value() const { return std::get<T>(value_); }
    Failure failure() const { return std::get<Failure>(value_); }

private:
    std::variant<T, Failure> value_;
};

} // namespace platform::smb2
