/*
 * Building a login moves its texts in; destroying it wipes the password's buffer first.
 */
#include "platform/SmbLogin.h"

#include <utility>

namespace platform {

SmbLogin::SmbLogin(Kind k, std::string u, std::string p, std::string d)
    : kind(k), user(std::move(u)), password(std::move(p)), domain(std::move(d)) {}

SmbLogin::~SmbLogin() { wipeSecret(password); }

} // namespace platform
