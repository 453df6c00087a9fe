/*
 * Turns a credentials file into an SmbLogin or throws SetupRefused with a reason.
 * readCredentialsFile opens the file, checks type, owner, mode and size on the open descriptor,
 * and only then reads it into a bounded buffer. parseCredentials works on the text alone and names
 * line numbers in its errors; the reader catches these and puts the path in front.
 */
#include "platform/posix/credentials/CredentialsFile.h"

#include "platform/posix/UniqueFd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <system_error>
#include <vector>

namespace platform {
namespace {

// Far more than a user name, a password and a domain take.
constexpr std::size_t kLargestFile = std::size_t{64} * 1024;

std::string_view trimmed(std::string_view text) {
    // Dropping '\r' as well lets files with Windows line ends parse the same.
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return text;
}

std::string octal(mode_t mode) {
    std::array<char, 8> text{};
    // Keeps the permission, set-id and sticky bits without the file type: a regular file's 0100644
    // prints as 0644. Four digits and the terminator fit in the eight bytes.
    std::snprintf(text.data(), text.size(), "%04o", static_cast<unsigned>(mode & 07777));
    return text.data();
}

// The comma-separated names of a hosts line, each trimmed; empty names are dropped.
void addHosts(std::string_view value, std::vector<std::string>& hosts) {
    // "VAULT, PC?" gives VAULT, then PC?. After the last name no comma is found, so the whole rest
    // is removed and the loop ends.
    while (!value.empty()) {
        const std::size_t comma = value.find(',');
        const std::string_view name = trimmed(value.substr(0, comma));
        if (!name.empty()) hosts.emplace_back(name);
        value.remove_prefix(comma == std::string_view::npos ? value.size() : comma + 1);
    }
}

[[noreturn]] void refuse(const std::string& path, const std::string& why) {
    throw SetupRefused("the credentials file " + path + " " + why);
}

} // namespace

// A repeated username, password or domain replaces the earlier value, while hosts lines add up.
// Settings may come in any order, since what is required is checked after the last line.
SmbLogin parseCredentials(std::string_view text) {
    std::optional<std::string> user;
    std::string password;
    std::string domain;
    std::vector<std::string> hosts;
    std::size_t number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Counted before blank lines and comments are skipped, so the number matches what an
        // editor shows.
        ++number;
        if (line.empty() || line.front() == '#') continue;
        // The first "=" splits the line, so a password may contain more of them: "password = a=b"
        // gives a=b.
        const std::size_t equals = line.find('=');
        const std::string where = "line " + std::to_string(number);
        if (equals == std::string_view::npos) throw SetupRefused(where + " is not NAME = VALUE");
        const std::string_view name = trimmed(line.substr(0, equals));
        const std::string_view value = trimmed(line.substr(equals + 1));
        if (name == "username") {
            user = std::string(value);
        } else if (name == "password") {
            password = std::string(value);
        } else if (name == "domain") {
            domain = std::string(value);
        } else if (name == "hosts") {
            const std::size_t before = hosts.size();
            addHosts(value, hosts);
            // A line such as "hosts = ," adds nothing and is refused here, even if another hosts
            // line names some.
            if (hosts.size() == before) throw SetupRefused(where + " names no host");
        } else {
            // Not even the name is shown: a password alone on its line may hold a "=".
            throw SetupRefused(where + " holds an unknown setting (username, password, domain and hosts are known)");
        }
    }
    // An empty value counts as missing: "username =" is refused too.
    if (!user || user->empty()) throw SetupRefused("no username");
    if (hosts.empty())
        throw SetupRefused("has no hosts line: add one naming the hosts these credentials are for, such as "
                           "\"hosts = SERVER\" (\"hosts = *\" sends them to every host)");
    SmbLogin login(SmbLogin::Kind::Password, std::move(*user), std::move(password), std::move(domain));
    login.hosts = std::move(hosts);
    return login;
}

SmbLogin readCredentialsFile(const std::string& path) {
    // Without blocking: opening a FIFO would wait for a writer, and a device could do
    // anything; both are refused below.
    const UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!file) refuse(path, "cannot be read: " + std::system_category().message(errno));
    // The file as opened, not a name that could be swapped in between.
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) refuse(path, "cannot be read: " + std::system_category().message(errno));
    if (!S_ISREG(status.st_mode)) refuse(path, "is not a plain file");
    // The effective user is compared, the one whose rights the open used.
    if (status.st_uid != ::geteuid())
        refuse(path, "belongs to another user (uid " + std::to_string(status.st_uid) +
                         "); a password file must be your own: chown it to yourself or copy it");
    if ((status.st_mode & (S_IRGRP | S_IROTH)) != 0)
        refuse(path, "is readable by group or others (mode " + octal(status.st_mode) +
                         "); the password in it must be yours alone: chmod 600 " + path);
    if (static_cast<std::size_t>(status.st_size) > kLargestFile) refuse(path, "is too large for a credentials file");
    // One byte more than allowed: a file that grew after the size check fills 65537 bytes and is
    // refused below instead of being cut short unnoticed.
    std::string text(kLargestFile + 1, '\0');
    std::size_t length = 0;
    for (ssize_t got = 0; length < text.size(); length += static_cast<std::size_t>(got)) {
        got = ::read(file.get(), text.data() + length, text.size() - length);
        if (got < 0 && errno == EINTR) {
            // The loop header adds got to length, so it must be 0 here, not -1, before the read is
            // tried again.
            got = 0;
            continue;
        }
        if (got < 0) refuse(path, "cannot be read: " + std::system_category().message(errno));
        if (got == 0) break;
    }
    if (length > kLargestFile) refuse(path, "is too large for a credentials file");
    try {
        // Only the bytes read are parsed; the rest of the buffer is NUL padding.
        SmbLogin login = parseCredentials(std::string_view(text.data(), length));
        // The buffer holds the password in plain text, so it is wiped on success and on refusal
        // alike.
        wipeSecret(text);
        return login;
    } catch (const SetupRefused& error) {
        wipeSecret(text);
        refuse(path, std::string("is not usable: ") + error.what());
    }
}

} // namespace platform
